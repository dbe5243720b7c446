/*
 * Keeps the picture list's entries in a vector that views read through Qt's list-model interface,
 * next to a hash counting how often each exact path is listed and a vector of removed entries kept
 * for undo. Every append goes through appendFolderPictures, which filters duplicates and the entry
 * limit before sending one insert notification. removeRecorded and restoreDeleted move entries
 * between the list and the undo store in blocks of neighbouring rows, with one notification per
 * block. Every insertion and removal must go through countIn or countOut, or the duplicate test
 * stops matching the list; clearAll empties all three containers together.
 */
#include "picturelist/picture_list_model.h"

#include <algorithm>
#include <functional>

namespace mevo {

PictureListModel::PictureListModel(QObject* parent) : QAbstractListModel(parent) {}

int PictureListModel::rowCount(const QModelIndex& parent) const {
    // Only the invisible root has children; a valid parent gets 0, as a flat list requires.
    return parent.isValid() ? 0 : count();
}

QVariant PictureListModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty variant instead of reading outside entries_.
    if (!index.isValid() || index.row() >= count())
        return {};
    const PictureEntry& e = entries_[index.row()];
    switch (role) {
    // Display, tooltip and PathRole all give the full path; any other role gives nothing.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case PathRole:
        return e.path;
    case CaptionRole:
        return e.caption;
    default:
        return {};
    }
}

Qt::ItemFlags PictureListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString PictureListModel::path(int row) const {
    return row >= 0 && row < count() ? entries_[row].path : QString();
}

QString PictureListModel::caption(int row) const {
    return row >= 0 && row < count() ? entries_[row].caption : QString();
}

QString PictureListModel::relativeFolder(int row) const {
    return row >= 0 && row < count() ? entries_[row].relativeFolder : QString();
}

QStringList PictureListModel::relativeFolders() const {
    QStringList out;
    out.reserve(count());
    for (const PictureEntry& e : entries_)
        out.append(e.relativeFolder);
    return out;
}

bool PictureListModel::setCaption(int row, const QString& caption) {
    if (row < 0 || row >= count())
        return false;
    // Setting the same caption again sends no dataChanged but still reports success.
    if (entries_[row].caption != caption) {
        entries_[row].caption = caption;
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {CaptionRole});
    }
    return true;
}

QStringList PictureListModel::paths() const {
    QStringList out;
    out.reserve(count());
    for (const PictureEntry& e : entries_)
        out.append(e.path);
    return out;
}

void PictureListModel::countIn(const QString& path) {
    ++counts_[path];
}

void PictureListModel::countOut(const QString& path) {
    auto it = counts_.find(path);
    if (it == counts_.end())
        return;
    // A path listed twice (appendUnchecked skips the duplicate test) keeps its key until its last
    // copy leaves; a path that was never counted is ignored.
    if (--it.value() <= 0)
        counts_.erase(it);
}

PictureListModel::AppendResult PictureListModel::appendUnique(const QStringList& paths) {
    QList<FolderPicture> pictures;
    pictures.reserve(paths.size());
    // Plain paths become folder pictures with an empty relative folder, so both kinds of append
    // share one filter.
    for (const QString& p : paths)
        pictures.append({p, {}});
    return appendFolderPictures(pictures);
}

PictureListModel::AppendResult PictureListModel::appendFolderPictures(const QList<FolderPicture>& pictures) {
    AppendResult result;
    QList<const FolderPicture*> fresh;
    QSet<QString> seen; // duplicates within this call
    for (const FolderPicture& p : pictures) {
        if (counts_.contains(p.path) || seen.contains(p.path)) {
            ++result.skippedDuplicates;
            continue;
        }
        // Fresh entries count towards the limit as well, so it holds within this call: with 32766
        // listed and three new paths, one is added and two are refused. Duplicates are tested
        // first, so a duplicate is counted as skipped even when the list is full.
        if (count() + fresh.size() >= kMaxPictureEntries) {
            ++result.refusedFull;
            continue;
        }
        seen.insert(p.path);
        fresh.append(&p);
    }
    // Nothing new: no insert notification is sent, since its row range would be empty.
    if (fresh.isEmpty())
        return result;
    const int first = count();
    beginInsertRows({}, first, first + static_cast<int>(fresh.size()) - 1);
    entries_.reserve(first + fresh.size());
    for (const FolderPicture* p : fresh) {
        entries_.append({p->path, {}, p->relativeFolder});
        countIn(p->path);
    }
    endInsertRows();
    result.added = static_cast<int>(fresh.size());
    return result;
}

bool PictureListModel::appendUnchecked(const QString& path) {
    if (count() >= kMaxPictureEntries)
        return false;
    beginInsertRows({}, count(), count());
    entries_.append({path, {}, {}});
    countIn(path);
    endInsertRows();
    return true;
}

int PictureListModel::removeRecorded(QList<int> rows) {
    // Descending order without repeats lets blocks be cut from the end, so lower rows keep their
    // positions; for example {2,5,3,2} becomes 5,3,2.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= count(); }),
               rows.end());
    // Going from the last row down, each row is still where it was when the command
    // started, so the recorded positions are the original rows. Neighbouring rows are
    // removed as one block so that deleting thousands of entries stays quick.
    qsizetype i = 0;
    while (i < rows.size()) {
        const int hi = rows[i];
        int lo = hi;
        qsizetype j = i + 1;
        // For 5,3,2 the first block is 5 alone, the next runs from hi 3 down to lo 2.
        while (j < rows.size() && rows[j] == lo - 1) {
            lo = rows[j];
            ++j;
        }
        // Records go in from hi down to lo, as single removals from the last row would; each row
        // still has its original position at that moment.
        for (int r = hi; r >= lo; --r)
            deleted_.append({entries_[r], r});
        beginRemoveRows({}, lo, hi);
        // Counts are released before the entries are erased, while entries_ still holds their
        // paths.
        for (int r = lo; r <= hi; ++r)
            countOut(entries_[r].path);
        entries_.remove(lo, hi - lo + 1);
        endRemoveRows();
        i = j;
    }
    return static_cast<int>(rows.size());
}

int PictureListModel::restoreDeleted() {
    int restored = 0;
    // Starting from the newest record undoes the removals in reverse order.
    qsizetype k = deleted_.size() - 1;
    while (k >= 0) {
        const int at = deleted_[k].position;
        // A position equal to count() is allowed and appends at the end.
        if (at < 0 || at > count()) {
            --k; // nowhere to put it any more
            continue;
        }
        // Records that go to consecutive positions form one block: inserting them one
        // after the other gives the same list as inserting the block at once.
        qsizetype end = k - 1;
        // Records of one removed block have descending positions, so read backwards they ascend:
        // records at 3 then 2 come back as one block of two starting at row 2.
        while (end >= 0 && deleted_[end].position == deleted_[end + 1].position + 1)
            --end;
        const int length = static_cast<int>(k - end);
        beginInsertRows({}, at, at + length - 1);
        // Placeholders make room for the whole block in one insert, then each is overwritten with
        // its record.
        entries_.insert(at, length, PictureEntry{});
        for (int n = 0; n < length; ++n) {
            entries_[at + n] = deleted_[k - n].entry;
            countIn(entries_[at + n].path);
        }
        endInsertRows();
        restored += length;
        k = end;
    }
    // Records that could not be placed are discarded with the rest.
    deleted_.clear();
    return restored;
}

void PictureListModel::clearAll() {
    // A reset replaces row-by-row removal, since everything goes at once.
    beginResetModel();
    entries_.clear();
    counts_.clear();
    deleted_.clear();
    endResetModel();
}

} // namespace mevo
