#include "platform/report/export/ZipPackage.h"

#include "platform/core/Exception.h"
#include "platform/core/SharedLibrary.h"

#include <zip.h>

// The archive library (and the cipher library it needs), loaded with the first export that writes
// an archive.
#define GR_LIBZIP_FUNCTIONS(X)                                                                                         \
    X(zip_close) X(zip_discard) X(zip_error_code_zip) X(zip_error_fini) X(zip_error_init) X(zip_error_set)             \
    X(zip_error_strerror) X(zip_file_add) X(zip_get_error) X(zip_open_from_source) X(zip_set_file_compression)         \
    X(zip_source_buffer) X(zip_source_buffer_create) X(zip_source_close) X(zip_source_free) X(zip_source_keep)         \
    X(zip_source_open) X(zip_source_read) X(zip_source_stat)
GR_SHARED_LIBRARY(LibZip, libzip, "libzip.so.4", GR_LIBZIP_FUNCTIONS)

namespace platform::report {

void ZipPackage::add(const QString& name, const QByteArray& bytes, bool stored)
{
    m_entries.append(Entry{name, bytes, stored});
}

namespace {
[[noreturn]] void fail(const char* what, zip_error_t* error)
{
    const QString detail = QString::fromLocal8Bit(libzip().zip_error_strerror(error));
    libzip().zip_error_fini(error);
    throw Exception(QStringLiteral("Não foi possível montar o arquivo compactado (%1): %2")
                        .arg(QString::fromLatin1(what), detail));
}
} // namespace

QByteArray ZipPackage::finish() const
{
    zip_error_t error;
    libzip().zip_error_init(&error);
    zip_source_t* buffer = libzip().zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        fail("buffer", &error);
    zip_t* archive = libzip().zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        libzip().zip_source_free(buffer);
        fail("open", &error);
    }
    libzip().zip_source_keep(buffer); // read back after the archive is closed

    for (const Entry& e : m_entries) {
        // The entries' bytes outlive the archive: zip_close reads them.
        zip_source_t* data = libzip().zip_source_buffer(archive, e.bytes.constData(), zip_uint64_t(e.bytes.size()), 0);
        const QByteArray name = e.name.toUtf8();
        const zip_int64_t index = data ? libzip().zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                libzip().zip_source_free(data);
            libzip().zip_error_set(&error, libzip().zip_error_code_zip(libzip().zip_get_error(archive)), 0);
            libzip().zip_discard(archive);
            libzip().zip_source_free(buffer);
            fail("add", &error);
        }
        // Fast deflate: the XML parts are large and repetitive, level 1 already shrinks them ~20 times.
        libzip().zip_set_file_compression(
            archive, zip_uint64_t(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, e.stored ? 0 : 1);
    }
    if (libzip().zip_close(archive) < 0) {
        libzip().zip_error_set(&error, libzip().zip_error_code_zip(libzip().zip_get_error(archive)), 0);
        libzip().zip_discard(archive);
        libzip().zip_source_free(buffer);
        fail("close", &error);
    }

    QByteArray out;
    zip_stat_t st;
    if (libzip().zip_source_stat(buffer, &st) < 0 || libzip().zip_source_open(buffer) < 0) {
        libzip().zip_source_free(buffer);
        fail("read", &error);
    }
    out.resize(qsizetype(st.size));
    const zip_int64_t got = libzip().zip_source_read(buffer, out.data(), st.size);
    libzip().zip_source_close(buffer);
    libzip().zip_source_free(buffer);
    if (got != zip_int64_t(st.size))
        fail("read", &error);
    libzip().zip_error_fini(&error);
    return out;
}

} // namespace platform::report
