/*
 * Implements the gzip and password-encryption layers for stored templates, using zlib directly and
 * libcrypto through the libcrypto() accessor. Encrypted data is a 41-byte header (8-byte magic,
 * KDF id byte, 4-byte big-endian round count, 16-byte salt, 12-byte nonce), then AES-256-GCM
 * ciphertext, then a 16-byte tag. The header is fed to GCM as additional authenticated data, so a
 * change to any header byte fails decryption. Keys come from PBKDF2-HMAC-SHA256 over the UTF-8
 * password and live in Secret buffers that are wiped on destruction. checkEncryptedTemplate
 * validates the header before a password is needed, and decryptTemplateBytes repeats that check.
 */
#include "platform/report/TemplateProtection.h"

#include "platform/core/Exception.h"
#include "platform/core/SharedLibrary.h"

#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <memory>

// The cipher library is loaded when a protected template is first read or written.
#define GR_LIBCRYPTO_FUNCTIONS(X)                                                                                      \
    X(EVP_CIPHER_CTX_ctrl) X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_new) X(EVP_DecryptFinal_ex) X(EVP_DecryptInit_ex)   \
    X(EVP_DecryptUpdate) X(EVP_EncryptFinal_ex) X(EVP_EncryptInit_ex) X(EVP_EncryptUpdate) X(EVP_aes_256_gcm)          \
    X(EVP_sha256) X(OPENSSL_cleanse) X(PKCS5_PBKDF2_HMAC) X(RAND_bytes)
// Every OpenSSL call in this file goes through libcrypto(); the names in GR_LIBCRYPTO_FUNCTIONS
// are the functions it must provide.
GR_SHARED_LIBRARY(LibCrypto, libcrypto, "libcrypto.so.3", GR_LIBCRYPTO_FUNCTIONS)

namespace platform::report {

// ---------------------------------------------------------------- gzip

bool isGzip(const QByteArray& bytes)
{
    // Only the two gzip magic bytes are checked; input shorter than two bytes is never gzip.
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1F && uchar(bytes[1]) == 0x8B;
}

QByteArray gzipCompress(const QByteArray& bytes)
{
    z_stream z{};
    // A windowBits value of 15 + 16 selects a gzip wrapper instead of a zlib one; memLevel 8 is
    // the zlib default.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Exception(QStringLiteral("Não foi possível compactar o relatório."));
    QByteArray out;
    // The output is sized once, from deflateBound plus 32 bytes of slack, so that a single deflate
    // call with Z_FINISH can complete; any result other than Z_STREAM_END is treated as failure.
    out.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // total_out is read before deflateEnd releases the stream, and the buffer is trimmed to it
    // only after success.
    const qsizetype written = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw Exception(QStringLiteral("Não foi possível compactar o relatório."));
    out.truncate(written);
    return out;
}

GzipTooLarge::GzipTooLarge() : Exception(QStringLiteral("O arquivo compactado é grande demais.")) {}

QByteArray gzipDecompress(const QByteArray& bytes, qsizetype limit)
{
    z_stream z{};
    // 15 + 16 accepts only gzip-wrapped input, matching what gzipCompress writes.
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        throw Exception(QStringLiteral("Não foi possível descompactar o arquivo."));
    // The guard runs inflateEnd on every exit, including each throw inside the loop.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    QByteArray out;
    char chunk[65536];
    // Inflating 64 KiB at a time lets the limit be checked before each chunk is appended. For
    // example, with a limit of 100000, the first chunk brings the size to 65536, and the second
    // would bring it to 131072, so it throws GzipTooLarge.
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR with no input left means the stream ended before its trailer.
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            throw Exception(QStringLiteral("O arquivo compactado está incompleto."));
        if (rc != Z_OK && rc != Z_STREAM_END)
            throw Exception(QStringLiteral("O arquivo compactado está danificado."));
        const qsizetype got = qsizetype(sizeof chunk - z.avail_out);
        if (out.size() + got > limit)
            throw GzipTooLarge();
        out.append(chunk, got);
        if (rc == Z_STREAM_END)
            break;
        // This stops an endless loop when the input is used up and zlib produced nothing without
        // reporting the end.
        if (z.avail_in == 0 && got == 0)
            throw Exception(QStringLiteral("O arquivo compactado está incompleto."));
    }
    return out;
}

// ---------------------------------------------------------------- encryption

namespace {
// magic, KDF id, rounds (big-endian), salt, nonce; the whole header is authenticated.
const QByteArray kMagic("GRCRYPT1", 8);
constexpr int kKdfPbkdf2Sha256 = 1;
constexpr int kSaltSize = 16;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// 41 bytes, so the salt starts at offset 13 and the nonce at offset 29.
constexpr int kHeaderSize = 8 + 1 + 4 + kSaltSize + kNonceSize;
// Round counts below this are rejected as damage when reading.
constexpr quint32 kMinRounds = 1000;

// A secret's bytes (password, key), zeroed when they go out of scope.
class Secret {
public:
    // detach() gives the Secret its own buffer, so the destructor wipes that buffer and not one
    // still shared with the caller's array.
    explicit Secret(QByteArray bytes) : m_bytes(std::move(bytes)) { m_bytes.detach(); }
    // Copying is disabled so that exactly one buffer holds the bytes to wipe.
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret()
    {
        // An empty buffer has nothing to wipe and is not passed to OPENSSL_cleanse.
        if (!m_bytes.isEmpty())
            libcrypto().OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size()));
    }
    const QByteArray& bytes() const { return m_bytes; }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(m_bytes.data()); }
    const unsigned char* constData() const { return reinterpret_cast<const unsigned char*>(m_bytes.constData()); }

private:
    QByteArray m_bytes;
};

// Fills key in place. The output length is key's current size (32 bytes here, for AES-256), and
// the UTF-8 copy of the password is itself a Secret, so it is wiped once derivation ends.
void deriveKey(Secret& key, const QString& password, const QByteArray& salt, quint32 rounds)
{
    const Secret secret(password.toUtf8());
    if (libcrypto().PKCS5_PBKDF2_HMAC(secret.bytes().constData(), int(secret.bytes().size()),
            reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), int(rounds),
            libcrypto().EVP_sha256(), int(key.bytes().size()), key.data()) != 1)
        throw Exception(QStringLiteral("Não foi possível preparar a chave do relatório."));
}

using Cipher = std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)>;
// The context is owned by a unique_ptr, so EVP_CIPHER_CTX_free runs on every path, including later
// throws.
Cipher newCipher()
{
    Cipher ctx(libcrypto().EVP_CIPHER_CTX_new(), libcrypto().EVP_CIPHER_CTX_free);
    if (!ctx)
        throw Exception(QStringLiteral("Não foi possível preparar a criptografia do relatório."));
    return ctx;
}

const unsigned char* u(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
unsigned char* u(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }
} // namespace

// Only the 8-byte magic is tested; the rest of the header is checked by checkEncryptedTemplate.
bool isEncryptedTemplate(const QByteArray& bytes) { return bytes.startsWith(kMagic); }

QByteArray encryptTemplateBytes(const QByteArray& plain, const QString& password, quint32 rounds)
{
    // The header is built first because the same bytes are both written out and authenticated as
    // GCM additional data.
    QByteArray header = kMagic;
    header.append(char(kKdfPbkdf2Sha256));
    QByteArray roundBytes(4, '\0');
    qToBigEndian<quint32>(rounds, roundBytes.data());
    header += roundBytes;
    QByteArray salt(kSaltSize, '\0'), nonce(kNonceSize, '\0');
    // A fresh salt and nonce on each call give a different key and ciphertext each time, even for
    // the same template and password.
    if (libcrypto().RAND_bytes(u(salt), kSaltSize) != 1 || libcrypto().RAND_bytes(u(nonce), kNonceSize) != 1)
        throw Exception(QStringLiteral("Não foi possível gerar os dados aleatórios da criptografia."));
    header += salt;
    header += nonce;
    Secret key(QByteArray(32, '\0'));
    deriveKey(key, password, salt, rounds);

    Cipher ctx = newCipher();
    QByteArray out = header;
    // GCM adds no padding, so the ciphertext is as long as the plaintext; the extra 16 bytes are
    // room for EncryptFinal_ex, and the buffer is later trimmed to total.
    QByteArray body(plain.size() + 16, '\0');
    int len = 0, total = 0;
    // The first Update, with a null output, passes the header as additional data only; it must
    // come after the key and nonce are set and before any plaintext.
    bool ok =
        libcrypto().EVP_EncryptInit_ex(ctx.get(), libcrypto().EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        libcrypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        libcrypto().EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.constData(), u(nonce)) == 1 &&
        libcrypto().EVP_EncryptUpdate(ctx.get(), nullptr, &len, u(header), int(header.size())) == 1 &&
        libcrypto().EVP_EncryptUpdate(ctx.get(), u(body), &len, u(plain), int(plain.size())) == 1;
    // total is set even when ok is false; the later steps short-circuit and the throw discards it.
    total = len;
    ok = ok && libcrypto().EVP_EncryptFinal_ex(ctx.get(), u(body) + total, &len) == 1;
    total += len;
    QByteArray tag(kTagSize, '\0');
    // The tag is available only after Final and is appended after the ciphertext.
    ok = ok && libcrypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok)
        throw Exception(QStringLiteral("Não foi possível criptografar o relatório."));
    body.truncate(total);
    out += body;
    out += tag;
    return out;
}

// Needs no password. It rejects data shorter than header plus tag (57 bytes), an unknown KDF id at
// offset 8, and a round count outside kMinRounds to maxTemplateKeyRounds, which also bounds how
// long one password attempt can take.
void checkEncryptedTemplate(const QByteArray& bytes)
{
    if (!isEncryptedTemplate(bytes) || bytes.size() < kHeaderSize + kTagSize)
        throw Exception(QStringLiteral("O arquivo criptografado está incompleto."));
    if (uchar(bytes[8]) != kKdfPbkdf2Sha256)
        throw Exception(QStringLiteral("O arquivo foi criptografado de um modo que esta versão não conhece."));
    // The round count is the four big-endian bytes at offsets 9 to 12.
    const quint32 rounds = qFromBigEndian<quint32>(bytes.constData() + 9);
    if (rounds < kMinRounds || rounds > maxTemplateKeyRounds)
        throw Exception(QStringLiteral("O arquivo criptografado está danificado."));
}

// ok is cleared first so that every early return reports failure; structural problems throw from
// checkEncryptedTemplate instead.
QByteArray decryptTemplateBytes(const QByteArray& bytes, const QString& password, bool* ok)
{
    *ok = false;
    checkEncryptedTemplate(bytes);
    const quint32 rounds = qFromBigEndian<quint32>(bytes.constData() + 9);
    const QByteArray header = bytes.left(kHeaderSize);
    const QByteArray salt = bytes.mid(13, kSaltSize);
    const QByteArray nonce = bytes.mid(13 + kSaltSize, kNonceSize);
    // The ciphertext lies between the header and the tag; at the 57-byte minimum it is empty.
    const QByteArray body = bytes.mid(kHeaderSize, bytes.size() - kHeaderSize - kTagSize);
    QByteArray tag = bytes.right(kTagSize);
    Secret key(QByteArray(32, '\0'));
    deriveKey(key, password, salt, rounds);

    Cipher ctx = newCipher();
    QByteArray plain(body.size() + 16, '\0');
    int len = 0, total = 0;
    const bool set =
        libcrypto().EVP_DecryptInit_ex(ctx.get(), libcrypto().EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        libcrypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        libcrypto().EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.constData(), u(nonce)) == 1 &&
        libcrypto().EVP_DecryptUpdate(ctx.get(), nullptr, &len, u(header), int(header.size())) == 1 &&
        libcrypto().EVP_DecryptUpdate(ctx.get(), u(plain), &len, u(body), int(body.size())) == 1;
    // A setup failure returns empty with ok false, just like a wrong password, instead of
    // throwing.
    if (!set)
        return QByteArray();
    total = len;
    // The expected tag must be set before DecryptFinal_ex, because Final is where authentication
    // is decided; any altered header, ciphertext or tag byte fails here exactly as a wrong
    // password does.
    if (libcrypto().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        libcrypto().EVP_DecryptFinal_ex(ctx.get(), u(plain) + total, &len) != 1)
        return QByteArray(); // wrong password or changed bytes
    total += len;
    plain.truncate(total);
    *ok = true;
    return plain;
}

} // namespace platform::report
