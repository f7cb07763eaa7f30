/*
 * Tests a set of platform helpers. They decode bytes into text by byte-order mark, UTF-8 or
 * Windows-1252, and resolve and upper-case paths on a case-sensitive file system. They also run
 * commands whose exceptions become messages, use a scripted open dialog, load shared libraries and
 * tune the C allocator. The tests share no state: each one that touches files builds its own
 * QTemporaryDir. The interaction tests install a ScriptedInteraction and read the messages it
 * recorded instead of showing windows.
 */
#include "platform/core/Allocator.h"
#include "platform/core/Exception.h"
#include "platform/core/Paths.h"
#include "platform/core/SharedLibrary.h"
#include "platform/core/TextDecoding.h"
#include "platform/ui/Command.h"
#include "platform/ui/ScriptedInteraction.h"

#include <QtTest>

#include <cstdlib>
#include <unistd.h>

using namespace platform;

class TestCore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodeText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // A plain UTF-8 sequence decodes as UTF-8.
        QTest::newRow("utf8") << QByteArray("Relat\xC3\xB3rio") << QString::fromUtf8("Relatório");
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF\xC3\xA7") << QString::fromUtf8("ç");
        // A lone 0xF3 byte is not valid UTF-8, so the bytes decode as Windows-1252, where 0x80 is
        // the euro sign.
        QTest::newRow("cp1252") << QByteArray("Relat\xF3rio \x80") << QString::fromUtf8("Relatório €");
        // The length is given explicitly because the bytes contain zeros, and a char pointer alone
        // would stop at the first one.
        QTest::newRow("utf16le bom") << QByteArray("\xFF\xFE[\x00o\x00\xE7\x00", 8) << QString::fromUtf8("[oç");
        QTest::newRow("utf16be bom") << QByteArray("\xFE\xFF\x00[\x00\xE7", 6) << QString::fromUtf8("[ç");
    }
    void decodeText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(platform::decodeText(bytes), text);
    }
    void windows1252RoundTrip()
    {
        // The characters come from Windows-1252's 0x80–0x9F block, which differs from Latin-1.
        const QString s = QString::fromUtf8("Ação € “x” Ÿ");
        QCOMPARE(fromWindows1252(toWindows1252(s)), s);
        // A character Windows-1252 cannot hold encodes as a single question mark.
        QCOMPARE(toWindows1252(QString::fromUtf8("日")), QByteArray("?"));
    }
    void commandWrapper()
    {
        ui::ScriptedInteraction seam;
        // runCommand returns false whenever the callable throws. SilentAbort ends the command
        // without recording any message.
        QVERIFY(!ui::runCommand([] { throw SilentAbort(); }));
        QVERIFY(seam.messages().isEmpty());
        QVERIFY(!ui::runCommand([] { throw Exception(QStringLiteral("falhou")); }));
        QCOMPARE(seam.messages().size(), 1);
        QCOMPARE(seam.messages().at(0).text, QStringLiteral("falhou"));
        QVERIFY(seam.messages().at(0).type == ui::ScriptedInteraction::Recorded::Type::Error);
        // A standard exception is reported too, and the recorded messages accumulate across calls.
        QVERIFY(!ui::runCommand([] { throw std::runtime_error("x"); }));
        QCOMPARE(seam.messages().size(), 2);
        // Without a throw the result is true.
        QVERIFY(ui::runCommand([] {}));
    }
    // Names given upper-cased (or in any case) found on this case-sensitive file system.
    void resolveCaseInsensitive_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected"); // relative to the folder; empty: not found (given back)
        QTest::newRow("exact") << "Saida/relatorio.pdf" << "Saida/relatorio.pdf";
        QTest::newRow("upper-cased") << "SAIDA/RELATORIO.PDF" << "Saida/relatorio.pdf";
        QTest::newRow("folder only") << "SAIDA" << "Saida";
        // The dup folder holds ABC, abc and aBC. An exact match is taken before any other
        // spelling.
        QTest::newRow("exact wins over another case") << "dup/ABC" << "dup/ABC";
        // Abc matches none exactly, and ABC sorts first because 'A' (0x41) comes before 'a'
        // (0x61).
        QTest::newRow("first in name order") << "dup/Abc" << "dup/ABC";
        QTest::newRow("accented letters") << "AÇÃO/nota.txt" << "ação/Nota.txt";
        QTest::newRow("hidden entry") << ".OCULTA" << ".oculta";
        QTest::newRow("missing file") << "SAIDA/OUTRO.PDF" << "";
        QTest::newRow("missing folder") << "NADA/RELATORIO.PDF" << "";
        // "..." is not taken as a folder name, so the path is not found.
        QTest::newRow("dot entries are not names") << "SAIDA/.../RELATORIO.PDF" << "";
    }
    void resolveCaseInsensitive()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        for (const char* folder : {"Saida", "dup/ABC", "dup/abc", "dup/aBC", "ação", ".oculta"})
            QVERIFY(root.mkpath(QString::fromUtf8(folder)));
        for (const char* file : {"Saida/relatorio.pdf", "ação/Nota.txt"}) {
            QFile f(root.filePath(QString::fromUtf8(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Many other entries beside the one looked for.
        for (int i = 0; i < 40; ++i)
            QVERIFY(root.mkpath(QStringLiteral("Saida/x%1").arg(i)));
        const QString path = root.filePath(given);
        const QString result = platform::resolveCaseInsensitive(path);
        // When nothing matches, the given path comes back unchanged.
        QCOMPARE(result, expected.isEmpty() ? path : root.filePath(expected));
        // Only the two created files end in .pdf or .txt, so folder matches such as Saida or
        // .oculta must report false.
        QCOMPARE(platform::fileExistsCaseInsensitive(path), expected.endsWith(QLatin1String(".pdf")) ||
                                                                expected.endsWith(QLatin1String(".txt")));
    }
    // The one rule for the names the system upper-cases: an existing entry in any case is used
    // under its real name (the one named as given first); only a new file is upper-cased; the
    // folders are found, or kept as given when missing.
    void upperCaseFileName_data()
    {
        QTest::addColumn<QStringList>("files"); // existing, relative to the folder
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new file") << QStringList() << "Saida/extrato.pdf" << "Saida/EXTRATO.PDF";
        QTest::newRow("older lower-case file") << QStringList{"Saida/extrato.pdf"} << "Saida/extrato.pdf"
                                               << "Saida/extrato.pdf";
        QTest::newRow("older file, name given upper-cased") << QStringList{"Saida/extrato.pdf"} << "SAIDA/EXTRATO.PDF"
                                                            << "Saida/extrato.pdf";
        QTest::newRow("mixed case") << QStringList{"Saida/Vendas.mds"} << "Saida/vendas.MDS" << "Saida/Vendas.mds";
        QTest::newRow("both cases, given lower") << QStringList{"Saida/vendas.mds", "Saida/VENDAS.MDS"}
                                                 << "Saida/vendas.mds" << "Saida/vendas.mds";
        QTest::newRow("both cases, given upper") << QStringList{"Saida/vendas.mds", "Saida/VENDAS.MDS"}
                                                 << "Saida/VENDAS.MDS" << "Saida/VENDAS.MDS";
        QTest::newRow("both lower variants") << QStringList{"Saida/vendas.mds", "Saida/Vendas.mds"}
                                             << "Saida/VENDAS.MDS" << "Saida/Vendas.mds";
        QTest::newRow("missing folder kept as given") << QStringList() << "nao_existe/x.pdf" << "nao_existe/X.PDF";
        // Only ASCII letters are upper-cased, so ó stays lower-case.
        QTest::newRow("accented name") << QStringList() << "Saida/relatório.pdf" << "Saida/RELATóRIO.PDF";
    }
    void upperCaseFileName()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("Saida")));
        for (const QString& file : files) {
            QFile f(root.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(platform::upperCaseFileName(root.filePath(given)), root.filePath(expected));
        // A bare name is looked up in the current folder.
        const QString before = QDir::currentPath();
        // The current folder becomes Saida so that a name without a folder resolves there.
        QVERIFY(QDir::setCurrent(root.filePath(QStringLiteral("Saida"))));
        const QString bare = platform::upperCaseFileName(given.mid(given.lastIndexOf(u'/') + 1));
        // The folder is restored before any comparison, because a failing QCOMPARE returns from
        // the test.
        QDir::setCurrent(before);
        // Only rows whose result lies in Saida apply here, and mid(6) drops the "Saida/" prefix.
        if (expected.startsWith(QLatin1String("Saida/")))
            QCOMPARE(bare, expected.mid(6));
    }

    // Like the real dialog, the scripted open dialog refuses a name of no existing file unless
    // the request lets such a name through.
    void scriptedOpenDialogMustExist()
    {
        QTemporaryDir dir;
        QFile existing(dir.filePath(QStringLiteral("A.MDS")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        ui::ScriptedInteraction seam;
        ui::FileRequest request;
        for (const bool mustExist : {true, false}) {
            request.mustExist = mustExist;
            seam.pickFile(existing.fileName());
            QCOMPARE(seam.openFileName(request), existing.fileName());
            // On this case-sensitive system "a" names no file, although A.MDS exists.
            seam.pickFile(dir.filePath(QStringLiteral("a")));
            QCOMPARE(seam.openFileName(request), mustExist ? QString() : dir.filePath(QStringLiteral("a")));
        }
    }

    // A library loaded on first use that is missing, or lacks a function, is an error that names it.
    void sharedLibraryMissing()
    {
        try {
            // The constructor throws for a library it cannot load.
            SharedLibrary library("libgr-inexistente.so.1");
            QFAIL("a missing library was opened");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(QStringLiteral("libgr-inexistente.so.1")), qPrintable(e.message()));
        }
        // libz.so.1 has to be installed on the test machine.
        const SharedLibrary zlib("libz.so.1");
        QVERIFY(zlib.function("zlibVersion"));
        try {
            zlib.function("gr_funcao_inexistente");
            QFAIL("a missing function was found");
        } catch (const Exception& e) {
            QVERIFY2(e.message().contains(QStringLiteral("gr_funcao_inexistente")), qPrintable(e.message()));
        }
    }

    // A page-sized buffer comes from the heap and stays there when freed: a program that
    // builds and drops one every page must not map and fault it in again each time.
    void allocatorKeepsFreedBuffers()
    {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
        // sbrk only measures the heap of glibc's allocator, so the test is skipped under
        // AddressSanitizer or another C library.
        QSKIP("the C library's allocator is not in use");
#else
        // tuneAllocator must run before the allocation so that it affects where a 20 MiB block
        // comes from.
        tuneAllocator();
        // 20 MiB is far above glibc's default mmap threshold, so without tuning this block would
        // get its own mapping.
        const size_t size = 20 * 1024 * 1024;
        char* const before = static_cast<char*>(sbrk(0));
        auto* buffer = static_cast<char*>(std::malloc(size));
        QVERIFY(buffer);
        // Writing the first and last bytes makes the whole span used memory.
        buffer[0] = buffer[size - 1] = 1;
        char* const grown = static_cast<char*>(sbrk(0));
        // The program break moving by at least the size shows that the block came from the heap.
        QVERIFY2(grown - before >= qptrdiff(size), "the buffer was not taken from the heap");
        std::free(buffer);
        // After free the break stays put, so the memory is kept for the next allocation.
        QCOMPARE(quintptr(sbrk(0)), quintptr(grown));
#endif
    }
};

QTEST_MAIN(TestCore)
#include "test_core.moc"
