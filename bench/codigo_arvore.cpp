// Tree build of the catalogue windows: 1000 entries cleaned, measured, loaded as indented lines,
// then the last entry found again by its text.
#include "common/UCodigoEstruturado.h"
#include "platform/widgets/IndentedTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <cstdio>

// Each code is a first segment 01 to 10, optionally followed by a second segment and then a third.
// That gives 91 codes per first segment and 910 in all, each wrapped in two spaces on either side
// before the timed rounds start.
int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication, which the QTreeWidget needs, start with no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList codes;
    for (int a = 1; a <= 10; ++a)
        for (int b = 0; b <= 9; ++b)
            for (int c = 0; c <= 9; ++c) {
                // The first segment is zero-padded to two digits, so a=3 gives "03" and a=10 gives
                // "10".
                QString code = QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0'));
                if (b > 0)
                    code += QStringLiteral(".%1").arg(b, 2, 10, QLatin1Char('0'));
                // A third segment is added only after a second one: a=3, b=4, c=5 gives
                // "03.04.05", while b=4, c=0 gives "03.04".
                if (b > 0 && c > 0)
                    code += QStringLiteral(".%1").arg(c, 2, 10, QLatin1Char('0'));
                // With b=0, every c would yield the bare "03" again, so those nine repeats per
                // first segment are skipped.
                if (b == 0 && c > 0)
                    continue;
                codes << QStringLiteral("  ") + code + QStringLiteral("  ");
            }
    const int rounds = 50;
    QTreeWidget tree;
    QElapsedTimer t;
    qint64 build = 0, find = 0, typed = 0;
    // Each of the 50 rounds times three phases separately; the nanoseconds are summed here and
    // averaged only when printed.
    for (int r = 0; r < rounds; ++r) {
        t.start();
        QStringList lines;
        lines.reserve(codes.size());
        for (const QString& c : codes) {
            const QString code = CortarCodigo(RemoverNaoImprimiveis(c), QStringLiteral("."));
            // Each line is indented by as many spaces as ContarPontos returns for the cleaned
            // code, and loadIndentedLines receives these lines in order.
            lines << QString(ContarPontos(code), u' ') + code + QStringLiteral(" - RELATÓRIO ") + code;
        }
        platform::widgets::loadIndentedLines(tree, lines);
        build += t.nsecsElapsed();
        t.start();
        // The search text is the last line trimmed and with "RELAT" lowered to "relat", so it
        // differs in case from the label held in the tree.
        const QString last = lines.last().trimmed().replace(QStringLiteral("RELAT"), QStringLiteral("relat"));
        // If the lookup fails, the program exits with status 1 before printing anything.
        if (!LocalizarNo(&tree, last, false))
            return 1;
        find += t.nsecsElapsed();
        t.start();
        for (int k = 0; k < 1000; ++k) {
            // k % 10 cycles the edit text through "01.00.__.__" to "01.09.__.__"; the typed form
            // is the same text with its underscores turned into spaces.
            const QString edit = QStringLiteral("01.0%1.__.__").arg(k % 10);
            const QString typedForm = QString(edit).replace(u'_', u' ');
            // Storing the sum in a volatile keeps the four calls from being optimised away, since
            // their results are otherwise unused.
            volatile int n = NivelCodigo(typedForm) + CodigoCompacto(edit).size()
                + CodigoAteNivel(typedForm, 2).size() + CodigoPreenchido(typedForm).size();
            (void)n;
        }
        typed += t.nsecsElapsed();
    }
    std::printf("entries: %lld\n", static_cast<long long>(codes.size()));
    // Nanoseconds divided by 1e6 give milliseconds, and dividing by rounds gives the mean per
    // round.
    std::printf("tree build (clean, measure, load): %.3f ms\n", build / 1e6 / rounds);
    std::printf("LocalizarNo of the last node:      %.3f ms\n", find / 1e6 / rounds);
    std::printf("keystroke routines x1000:          %.3f ms\n", typed / 1e6 / rounds);
    return 0;
}
