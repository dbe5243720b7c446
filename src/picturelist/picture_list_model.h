#pragma once

#include "core/picture_files.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace mevo {

// Positions in the list are 16-bit signed numbers, so it holds at most this many entries.
inline constexpr int kMaxPictureEntries = 32767;

// One listed picture: its full path exactly as it was added, the caption the user typed for
// it and, for a picture added with its folder's subfolders, the folder it lies in relative
// to the folder added (its outputs go into the same folder below the output folder). Caption
// and folder travel with the entry through deletes and restores.
struct PictureEntry {
    QString path;
    QString caption;
    QString relativeFolder;
};

// The picture list: entries in the order they were added, the duplicate rule (exact,
// case-sensitive comparison of whole paths, kept in a hash of path counts so that adding
// thousands of pictures to thousands stays fast) and the undo store of deletions.
class PictureListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, CaptionRole };

    // A removed entry and the position it had at the moment it was removed.
    struct DeletedEntry {
        PictureEntry entry;
        int position = 0;
    };

    struct AppendResult {
        int added = 0;
        int skippedDuplicates = 0;
        int refusedFull = 0; // not added because the list was full
    };

    explicit PictureListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int count() const { return static_cast<int>(entries_.size()); }
    // Empty for a position outside the list.
    QString path(int row) const;
    QString caption(int row) const;
    QString relativeFolder(int row) const;
    // Every entry's relative folder, in list order (empty strings for most).
    QStringList relativeFolders() const;
    // False (and nothing stored) for a position outside the list.
    bool setCaption(int row, const QString& caption);
    QStringList paths() const;
    // Whether an entry with exactly this text is listed.
    bool contains(const QString& path) const { return counts_.contains(path); }

    // Appends every path that is not listed yet, compared with the entries already there
    // and with those appended before it in the same call.
    AppendResult appendUnique(const QStringList& paths);
    // The same for pictures found below a folder, each with its relative folder.
    AppendResult appendFolderPictures(const QList<FolderPicture>& pictures);
    // Appends without the duplicate test (saved drop pictures); false when the list is full.
    bool appendUnchecked(const QString& path);

    // Removes the given rows, recording each in the undo store as if they were removed one
    // by one from the last to the first: each recorded position is the entry's row at that
    // moment. Rows out of range are ignored. Returns how many were removed.
    int removeRecorded(QList<int> rows);
    // Re-inserts the recorded entries, the most recently removed first, each at its recorded
    // position, then empties the store. A record whose position lies beyond the end of the
    // list at that moment cannot be placed and is dropped. Returns how many came back.
    int restoreDeleted();
    const QVector<DeletedEntry>& deletedEntries() const { return deleted_; }

    // Removes every entry with its caption and empties the undo store.
    void clearAll();

private:
    void countIn(const QString& path);
    void countOut(const QString& path);

    QVector<PictureEntry> entries_;
    QHash<QString, int> counts_; // listed paths and how often each is listed
    QVector<DeletedEntry> deleted_;
};

} // namespace mevo
