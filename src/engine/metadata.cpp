/*
 * Carries a source file's Exif, XMP and IPTC metadata over to an encoded output using exiv2. read
 * opens the source file and copies the three blocks. It then rewrites them to describe the output:
 * no thumbnail, orientation 1, new pixel sizes, an sRGB colour space when converted, and GPS
 * removed unless kept. The blocks are held in a shared Data only when something is left, together
 * with a note line when damage was found. writeInto opens the encoded bytes in memory, sets the
 * kept blocks and returns the rewritten bytes, or empty on failure. A one-time setup installs the
 * message handler and XMP lock, and a per-thread counter records exiv2 errors during a read.
 */
#include "engine/metadata.h"

#include "core/printable.h"

#include <QFile>

// exiv2 0.27 hands out its images and streams as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <mutex>
#include <string>

namespace mevo {

namespace {

// Counts exiv2's error messages on this thread while a reading watches them.
thread_local int* tErrors = nullptr;

// Messages count only while a WatchErrors on the same thread has set tErrors, and only at error
// level or above.
void onExivMessage(int level, const char*) {
    if (tErrors && level >= Exiv2::LogMsg::error)
        ++*tErrors;
}

// A function-local static, so the mutex exists before initialize receives its address.
std::recursive_mutex& xmpMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

// data is the mutex address given to XmpParser::initialize; exiv2 calls this to lock and unlock
// around its XMP toolkit.
void lockXmp(void* data, bool lock) {
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

// exiv2 prints its messages to stderr unless told otherwise, and its XMP toolkit needs a
// lock to be used from several threads.
void setUpExiv2() {
    // call_once makes concurrent first calls set exiv2 up exactly once; both read and writeInto
    // call this before touching exiv2.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
        Exiv2::LogMsg::setHandler(onExivMessage);
        Exiv2::XmpParser::initialize(lockXmp, &xmpMutex());
    });
}

// Points the thread's counter at count for this object's lifetime. Copying is deleted because a
// copy would leave tErrors pointing at the original.
struct WatchErrors {
    int count = 0;
    WatchErrors() { tErrors = &count; }
    ~WatchErrors() { tErrors = nullptr; }
    WatchErrors(const WatchErrors&) = delete;
    WatchErrors& operator=(const WatchErrors&) = delete;
};

QString metadataLine(const QString& path, const QString& why) {
    return printableName(path) + QStringLiteral("在保留元数据时发生错误:") + why + QStringLiteral("。\r\n");
}

// Tells whether the key is present, so the rewrites below only overwrite tags the source had and
// never add new ones.
template <typename Data, typename Key> bool has(const Data& data, const char* key) {
    return data.findKey(Key(key)) != data.end();
}

// The metadata made to describe the output picture.
void describeOutput(Exiv2::ExifData& exif, Exiv2::XmpData& xmp, MetadataMode mode, QSize size, bool srgb) {
    // The embedded thumbnail is dropped, so no preview of the source travels with the output.
    Exiv2::ExifThumb(exif).erase();
    // Pixels converted from the source's profile are sRGB now, whatever the source said.
    if (srgb && has<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.ColorSpace"))
        exif["Exif.Photo.ColorSpace"] = uint16_t(1);
    if (srgb && has<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.ColorSpace"))
        xmp["Xmp.exif.ColorSpace"] = "1";
    if (has<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation"))
        exif["Exif.Image.Orientation"] = uint16_t(1);
    if (has<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.Orientation"))
        xmp["Xmp.tiff.Orientation"] = "1";
    // Example: a 1600x1200 output writes 1600 and 1200 into whichever of these dimension tags
    // exist. XMP stores them as decimal text.
    const auto width = uint32_t(size.width()), height = uint32_t(size.height());
    for (const auto& [key, value] :
         {std::pair{"Exif.Photo.PixelXDimension", width}, std::pair{"Exif.Photo.PixelYDimension", height},
          std::pair{"Exif.Image.ImageWidth", width}, std::pair{"Exif.Image.ImageLength", height}})
        if (has<Exiv2::ExifData, Exiv2::ExifKey>(exif, key))
            exif[key] = value;
    for (const auto& [key, value] :
         {std::pair{"Xmp.exif.PixelXDimension", width}, std::pair{"Xmp.exif.PixelYDimension", height}})
        if (has<Exiv2::XmpData, Exiv2::XmpKey>(xmp, key))
            xmp[key] = std::to_string(value);
    if (mode == MetadataMode::KeepGps)
        return;
    // erase returns the next iterator, which keeps the loop valid while entries are removed.
    for (auto it = exif.begin(); it != exif.end();)
        it = it->groupName() == "GPSInfo" ? exif.erase(it) : std::next(it);
    // The pointer to the GPS directory is removed along with its entries.
    if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.GPSTag")); it != exif.end())
        exif.erase(it);
    // rfind(..., 0) == 0 is a prefix test on the key.
    for (auto it = xmp.begin(); it != xmp.end();)
        it = it->key().rfind("Xmp.exif.GPS", 0) == 0 ? xmp.erase(it) : std::next(it);
}

} // namespace

struct KeptMetadata::Data {
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
};

QString KeptMetadata::writeFailedLine(const QString& path) {
    return metadataLine(path, QStringLiteral("元数据无法写入输出文件,图片已不带元数据保存"));
}

KeptMetadata KeptMetadata::read(const QString& path, MetadataMode mode, QSize outputSize,
                                bool convertedToSrgb) {
    KeptMetadata kept;
    // Strip returns an empty KeptMetadata without opening the file, so writeInto leaves the output
    // untouched.
    if (mode == MetadataMode::Strip)
        return kept;
    setUpExiv2();
    auto data = std::make_shared<Data>();
    Exiv2::Image::AutoPtr image;
    try {
        // A local file only: the path is never taken for an address.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(QFile::encodeName(path).toStdString()));
        image = Exiv2::ImageFactory::open(io);
    } catch (...) {
        return kept; // not a file exiv2 knows: it holds nothing to keep
    }
    if (!image.get())
        return kept;
    // Counting starts only after opening, so messages raised while opening are not counted.
    WatchErrors errors;
    bool xmpLost = false;
    try {
        image->readMetadata();
        data->exif = image->exifData();
        data->xmp = image->xmpData();
        data->iptc = image->iptcData();
        // A packet that exists but parses to nothing means the XMP was lost, and this counts as
        // partial damage.
        xmpLost = !image->xmpPacket().empty() && data->xmp.empty();
        describeOutput(data->exif, data->xmp, mode, outputSize, convertedToSrgb);
    } catch (...) {
        kept.note_ = metadataLine(path, QStringLiteral("原图的元数据已损坏,图片已不带元数据保存"));
        return kept;
    }
    if (errors.count > 0 || xmpLost)
        kept.note_ = metadataLine(path, QStringLiteral("原图的元数据部分损坏,损坏的部分没有保留"));
    // Data is kept only when a block is non-empty; otherwise writeInto returns the encoding
    // unchanged.
    if (!data->exif.empty() || !data->xmp.empty() || !data->iptc.empty())
        kept.data_ = std::move(data);
    return kept;
}

QByteArray KeptMetadata::writeInto(const QByteArray& encoded) const {
    if (!data_)
        return encoded;
    setUpExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(encoded.constData()), long(encoded.size()));
        // An empty QByteArray signals failure, both here and in the catch below.
        if (!image.get())
            return {};
        image->readMetadata(); // the encoder's own: the ICC profile stays
        image->setExifData(data_->exif);
        image->setXmpData(data_->xmp);
        // WebP has no place for IPTC: exiv2 leaves it out, or says so by throwing.
        try {
            image->setIptcData(data_->iptc);
        } catch (const Exiv2::AnyError&) {
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // After writeMetadata the rewritten file sits in exiv2's memory io, which is reopened to
        // read it back whole.
        if (io.open() != 0)
            return {};
        const long size = io.size();
        Exiv2::DataBuf buffer = io.read(size);
        io.close();
        // A short read counts as failure rather than returning a truncated file.
        if (buffer.size_ != size)
            return {};
        return QByteArray(reinterpret_cast<const char*>(buffer.pData_), qsizetype(buffer.size_));
    } catch (...) {
        return {};
    }
}

} // namespace mevo

#pragma GCC diagnostic pop
