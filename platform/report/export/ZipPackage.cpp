/*
 * Builds a zip archive in memory with libzip, loaded at run time, while zlib compresses the
 * non-stored parts itself. Each part becomes an Entry. Stored entries keep their bytes as given.
 * Compressed entries get a raw-deflate stream at level 1, a running CRC-32 and an uncompressed
 * size; write() feeds them and end() closes them. finish() ends every open stream, opens an
 * archive on an empty buffer source, adds each entry (stored ones as buffer sources, written ones
 * through readWritten, which reports the deflated bytes with their size and checksum), then closes
 * the archive and copies the buffer out. Any libzip or zlib failure throws platform::Exception.
 */
#include "platform/report/export/ZipPackage.h"

#include "platform/core/Exception.h"
#include "platform/core/SharedLibrary.h"

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <ctime>

// The archive library (and the cipher library it needs), loaded with the first export that writes
// an archive.
#define GR_LIBZIP_FUNCTIONS(X)                                                                                         \
    X(zip_close) X(zip_discard) X(zip_error_code_zip) X(zip_error_fini) X(zip_error_init) X(zip_error_set)             \
    X(zip_error_strerror) X(zip_error_to_data) X(zip_file_add) X(zip_get_error) X(zip_open_from_source)                \
    X(zip_set_file_compression) X(zip_source_buffer) X(zip_source_buffer_create) X(zip_source_close)                   \
    X(zip_source_free) X(zip_source_function) X(zip_source_keep) X(zip_source_make_command_bitmap)                     \
    X(zip_source_open) X(zip_source_read) X(zip_source_stat) X(zip_stat_init)
GR_SHARED_LIBRARY(LibZip, libzip, "libzip.so.4", GR_LIBZIP_FUNCTIONS)

namespace platform::report {

namespace {
// Puts the failing step's name and libzip's message into the exception; the error is finished here
// before the throw, so callers do not finish it again.
[[noreturn]] void fail(const char* what, zip_error_t* error)
{
    const QString detail = QString::fromLocal8Bit(libzip().zip_error_strerror(error));
    libzip().zip_error_fini(error);
    throw Exception(QStringLiteral("Não foi possível montar o arquivo compactado (%1): %2")
                        .arg(QString::fromLatin1(what), detail));
}

[[noreturn]] void failCompressing(int code)
{
    throw Exception(QStringLiteral("Não foi possível montar o arquivo compactado (deflate): erro %1").arg(code));
}
} // namespace

// One archive member; `at` and `error` serve only readWritten while zip_close reads the entry.
struct ZipPackage::Entry {
    QString name;
    QByteArray bytes; // a written part's: compressed (raw deflate)
    bool stored = false;

    // A part written piece by piece: its compressor, until ended, and what it was given.
    bool written = false;
    std::unique_ptr<z_stream> deflater;
    zip_uint64_t size = 0;
    uLong crc = 0;

    // Where libzip reads the compressed bytes from.
    qsizetype at = 0;
    // Set by readWritten for an unsupported command or a short stat buffer; libzip reads it back
    // through ZIP_SOURCE_ERROR.
    zip_error_t error;

    Entry() { libzip().zip_error_init(&error); }
    ~Entry()
    {
        if (deflater)
            deflateEnd(deflater.get());
        libzip().zip_error_fini(&error);
    }

    // Compresses `length` bytes from `data` into `bytes`; with Z_FINISH, the end of the stream.
    void deflate(const char* data, qsizetype length, int flush)
    {
        z_stream& z = *deflater;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = uInt(length);
        char chunk[64 * 1024];
        int rc;
        // Loops while zlib fills the whole 64 KiB chunk, since a full chunk may mean more output
        // is waiting; with Z_FINISH it also loops until Z_STREAM_END, so the final block is in
        // `bytes`.
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            rc = ::deflate(&z, flush);
            if (rc == Z_STREAM_ERROR)
                failCompressing(rc);
            bytes.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }

    void end()
    {
        if (!deflater)
            return;
        // Flushes what zlib still holds; resetting the deflater afterwards makes a second end(),
        // as finish() does after add(), return at once.
        deflate(nullptr, 0, Z_FINISH);
        deflateEnd(deflater.get());
        deflater.reset();
        // Drops the spare capacity left by the appends, since only these bytes are kept until
        // finish().
        bytes.squeeze();
    }
};

ZipPackage::ZipPackage() = default;
ZipPackage::~ZipPackage() = default;

void ZipPackage::add(const QString& name, const QByteArray& bytes, bool stored)
{
    // A compressed add takes the same begin, write and end path, so only the compressed copy of
    // `bytes` stays.
    if (!stored) {
        // compressed now: only the compressed bytes are kept
        const int part = begin(name);
        write(part, bytes);
        m_entries[part]->end();
        return;
    }
    auto e = std::make_shared<Entry>();
    e->name = name;
    e->bytes = bytes;
    e->stored = true;
    m_entries.append(e);
}

int ZipPackage::begin(const QString& name)
{
    auto e = std::make_shared<Entry>();
    e->name = name;
    e->written = true;
    e->deflater = std::make_unique<z_stream>();
    // crc32 with a null buffer gives the starting value for the running checksum.
    e->crc = crc32(0, nullptr, 0);
    // Fast deflate: the XML parts are large and repetitive, level 1 already shrinks them ~20 times.
    const int rc = deflateInit2(e->deflater.get(), 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) {
        // Cleared before the throw so ~Entry does not call deflateEnd on a stream that failed to
        // start.
        e->deflater.reset();
        failCompressing(rc);
    }
    m_entries.append(e);
    // The index is the handle for write(); entries are never removed, so it stays valid until the
    // package is destroyed.
    return int(m_entries.size() - 1);
}

void ZipPackage::write(int part, const QByteArray& bytes)
{
    Entry& e = *m_entries.at(part);
    Q_ASSERT(e.deflater);
    // zlib takes at most 4 GB a call
    constexpr qsizetype kStep = 1 << 30;
    for (qsizetype from = 0; from < bytes.size(); from += kStep) {
        const qsizetype n = qMin(kStep, bytes.size() - from);
        e.crc = crc32(e.crc, reinterpret_cast<const Bytef*>(bytes.constData() + from), uInt(n));
        e.size += zip_uint64_t(n);
        e.deflate(bytes.constData() + from, n, Z_NO_FLUSH);
    }
}

namespace {
// The source libzip reads a written part from: its compressed bytes, with the size and
// checksum of what was written, so they go into the file as they are.
zip_int64_t readWritten(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* e = static_cast<ZipPackage::Entry*>(state);
    switch (cmd) {
    // Rewinds, so libzip can read the part again from the start.
    case ZIP_SOURCE_OPEN: e->at = 0; return 0;
    case ZIP_SOURCE_READ: {
        // Copies what is left, at most `len`; at the end it returns 0, which marks the end of the
        // data.
        const qsizetype n = qsizetype(qMin(len, zip_uint64_t(e->bytes.size() - e->at)));
        std::memcpy(data, e->bytes.constData() + e->at, size_t(n));
        e->at += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        // A buffer too small for zip_stat_t is refused with ZIP_ER_INVAL.
        if (len < sizeof(zip_stat_t)) {
            libzip().zip_error_set(&e->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto* st = static_cast<zip_stat_t*>(data);
        libzip().zip_stat_init(st);
        // The size and checksum are those of the uncompressed data written, while comp_size is the
        // deflated length.
        st->size = e->size;
        st->comp_size = zip_uint64_t(e->bytes.size());
        st->crc = zip_uint32_t(e->crc);
        st->comp_method = ZIP_CM_DEFLATE;
        st->mtime = std::time(nullptr);
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return libzip().zip_error_to_data(&e->error, data, len);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Lists the commands handled here; the -1 ends the list.
        return libzip().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                       ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: libzip().zip_error_set(&e->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}
} // namespace

QByteArray ZipPackage::finish()
{
    // Every stream is ended first, so each written part's bytes, size and checksum are final
    // before libzip asks for them.
    for (const auto& e : m_entries)
        e->end();
    zip_error_t error;
    libzip().zip_error_init(&error);
    // An empty buffer source opened with ZIP_TRUNCATE becomes the place the archive is written to.
    zip_source_t* buffer = libzip().zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        fail("buffer", &error);
    zip_t* archive = libzip().zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        libzip().zip_source_free(buffer);
        fail("open", &error);
    }
    // The extra reference keeps zip_close from freeing the buffer; it is freed by hand on every
    // path below.
    libzip().zip_source_keep(buffer); // read back after the archive is closed

    for (const auto& entry : m_entries) {
        Entry* e = entry.get();
        // The entries outlive the archive: zip_close reads them.
        zip_source_t* data =
            e->written ? libzip().zip_source_function(archive, readWritten, e)
                       : libzip().zip_source_buffer(archive, e->bytes.constData(), zip_uint64_t(e->bytes.size()), 0);
        const QByteArray name = e->name.toUtf8();
        const zip_int64_t index = data ? libzip().zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                libzip().zip_source_free(data);
            // The archive's error code is copied into `error` before zip_discard frees the
            // archive, so fail() can still report it.
            libzip().zip_error_set(&error, libzip().zip_error_code_zip(libzip().zip_get_error(archive)), 0);
            libzip().zip_discard(archive);
            libzip().zip_source_free(buffer);
            fail("add", &error);
        }
        // Stored entries use ZIP_CM_STORE; the others are marked deflate at level 1, the level the
        // deflater used.
        libzip().zip_set_file_compression(archive, zip_uint64_t(index), e->stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                          e->stored ? 0 : 1);
    }
    // zip_close is the step that reads every source and writes the archive into the buffer, so
    // source errors show here.
    if (libzip().zip_close(archive) < 0) {
        libzip().zip_error_set(&error, libzip().zip_error_code_zip(libzip().zip_get_error(archive)), 0);
        libzip().zip_discard(archive);
        libzip().zip_source_free(buffer);
        fail("close", &error);
    }

    QByteArray out;
    zip_stat_t st;
    // After the close the buffer holds the whole file; stat gives its size and open starts reading
    // from the beginning.
    if (libzip().zip_source_stat(buffer, &st) < 0 || libzip().zip_source_open(buffer) < 0) {
        libzip().zip_source_free(buffer);
        fail("read", &error);
    }
    out.resize(qsizetype(st.size));
    const zip_int64_t got = libzip().zip_source_read(buffer, out.data(), st.size);
    libzip().zip_source_close(buffer);
    libzip().zip_source_free(buffer);
    // A read shorter than the stated size also throws.
    if (got != zip_int64_t(st.size))
        fail("read", &error);
    libzip().zip_error_fini(&error);
    return out;
}

} // namespace platform::report
