/*
 * Text helpers for dotted structured codes, their zero padding, the user key and report folder
 * path, and searching or expanding a QTreeWidget. Several functions split the text into runs of
 * accepted characters and pass each run to anexarCompletado, which trims the blanks and pads it
 * with zeros or cuts it to a width. CompletarComZeros exposes the same padding. Character classes
 * are plain ASCII: digits, A to Z, and printable codes 33 to 126. The tree helpers walk the nodes
 * with QTreeWidgetItemIterator, parents before children.
 */
#include "common/UCodigoEstruturado.h"

#include "platform/core/Paths.h"
#include "shell/UVariaveis.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

inline bool ehDigito(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
inline bool ehMaiuscula(QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; }
inline bool ehImprimivel(QChar c) { return c.unicode() >= 33 && c.unicode() <= 126; }
// Any code up to 32 counts as a blank, control characters included.
inline bool ehApar(QChar c) { return c.unicode() <= 32; }
// Only a to z are folded to capitals; every other character is left unchanged.
inline char16_t maiusculaAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Appends CompletarComZeros(texto, largura, preenchimento) to destino.
void anexarCompletado(QString& destino, QStringView texto, int largura, QStringView preenchimento)
{
    // A negative width is treated as zero.
    if (largura < 0)
        largura = 0;
    qsizetype b = 0, e = texto.size();
    while (b < e && ehApar(texto[b]))
        ++b;
    while (e > b && ehApar(texto[e - 1]))
        --e;
    // A text of blanks only gives the fill, repeated and cut to the width. Width 5 with fill "ab"
    // gives "ababa". An empty fill or a width of zero appends nothing.
    if (b == e) {
        if (preenchimento.isEmpty() || largura == 0)
            return;
        // The fill, whole, repeated until the width is reached, then cut to the width.
        qsizetype falta = largura;
        while (falta > 0) {
            const qsizetype n = qMin(falta, preenchimento.size());
            destino.append(preenchimento.left(n));
            falta -= n;
        }
        return;
    }
    // Leading zeros are dropped only while the text is longer than the width. "0012" at width 3
    // becomes "012".
    while (e - b > largura && texto[b] == u'0')
        ++b;
    const qsizetype tamanho = e - b;
    // A shorter text is padded on the left: "7" at width 3 becomes "007". A longer text keeps only
    // its first characters: "1234" at width 2 becomes "12".
    if (tamanho < largura) {
        destino.append(QString(largura - tamanho, u'0'));
        destino.append(texto.mid(b, tamanho));
    } else {
        destino.append(texto.mid(b, largura));
    }
}

// End (exclusive) of the text once its trailing characters that are neither digits nor
// capitals are taken as blanks: one past the last digit or capital.
qsizetype fimAteUltimoAlfanumerico(const QString& texto)
{
    qsizetype fim = texto.size();
    // For "1.2. x" the end is 3, just after the "2".
    while (fim > 0 && !ehDigito(texto[fim - 1]) && !ehMaiuscula(texto[fim - 1]))
        --fim;
    return fim;
}

} // namespace

QString MascaraCodigoParaModo(const QString& mascaraAtual, const QString& modo)
{
    // With no mode, the global MascaraCodigo is used. If it is empty, the current mask is kept. If
    // it already contains ";", it is used as is. Otherwise ";0;_" is appended.
    if (modo.isEmpty()) {
        if (MascaraCodigo.isEmpty())
            return mascaraAtual;
        return MascaraCodigo.contains(u';') ? MascaraCodigo : MascaraCodigo + QStringLiteral(";0;_");
    }
    // Modes "0" and "1" always append to MascaraCodigo. Any other mode keeps the current mask.
    if (modo == QLatin1String("0"))
        return MascaraCodigo + QStringLiteral(";0;_");
    if (modo == QLatin1String("1"))
        return MascaraCodigo + QStringLiteral(";1;_");
    return mascaraAtual;
}

QString CodigoCompacto(const QString& texto)
{
    auto daClasse = [](QChar c) {
        const char16_t u = c.unicode();
        // The range 'A' to 'z' also takes the six characters between 'Z' and 'a'.
        return u == u' ' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'z');
    };
    QString resultado;
    resultado.reserve(texto.size());
    const QStringView v(texto);
    qsizetype inicio = 0;
    // The extra pass at i == size ends the last run. Each run is padded to its own length, so
    // inner blanks stay and outer blanks become zeros. For example, "A.12" gives "A12", and " 12"
    // gives "012".
    for (qsizetype i = 0; i <= v.size(); ++i) {
        if (i < v.size() && daClasse(v[i]))
            continue;
        const qsizetype n = i - inicio;
        if (n > 0)
            anexarCompletado(resultado, v.mid(inicio, n), int(n), u" ");
        inicio = i + 1;
    }
    return resultado;
}

int NivelCodigo(const QString& texto)
{
    // With no dot, the level is 9. Otherwise the level is one plus the dots read before a "#", or
    // the dots read before a blank. For example, "1.2.#" gives 3 and "1.2 " gives 1. A text that
    // reaches its end without either also gives 9.
    if (!texto.contains(u'.'))
        return 9;
    int contagem = 1;
    for (QChar c : texto) {
        if (c == u'.')
            ++contagem;
        else if (c == u'#')
            return contagem;
        else if (c == u' ')
            return contagem - 1;
    }
    return 9;
}

QString NormalizarCodigo(const QString& texto)
{
    auto daClasse = [](QChar c) { return c == u' ' || c == u'.' || ehDigito(c) || ehMaiuscula(c); };
    // The trailing characters turned into blanks only lengthen the last run, which is never taken.
    const qsizetype fim = fimAteUltimoAlfanumerico(texto);
    const QStringView v(texto);
    QString resultado;
    qsizetype inicio = 0;
    // A run is appended only when a rejected character closes it. For example, "1.2-3" gives
    // "1.2".
    for (qsizetype i = 0; i < fim; ++i) {
        if (daClasse(v[i]))
            continue;
        const qsizetype n = i - inicio;
        if (n > 0)
            anexarCompletado(resultado, v.mid(inicio, n), int(n), u" ");
        inicio = i + 1;
    }
    return AparaTexto(resultado);
}

QString CodigoPreenchido(const QString& texto)
{
    QString resultado;
    resultado.reserve(texto.size());
    int pontosSeguidos = 0;
    // Only digits and dots are kept. A second dot with no digit since the last one ends the scan,
    // because other characters do not reset the count. For example, "01.02..03" gives "01.02".
    for (QChar c : texto) {
        if (ehDigito(c)) {
            resultado.append(c);
            pontosSeguidos = 0;
        } else if (c == u'.') {
            if (++pontosSeguidos == 2)
                break;
            resultado.append(c);
        }
    }
    if (resultado.endsWith(u'.'))
        resultado.chop(1);
    return resultado;
}

QString CodigoAteNivel(const QString& texto, int nivel)
{
    const qsizetype fim = fimAteUltimoAlfanumerico(texto);
    QString resultado;
    resultado.reserve(fim);
    int contagem = 1;
    // The count starts at 1 and grows at each dot. The dot that reaches `nivel` ends the scan and
    // is not kept. For "1.2.3" at level 3, the kept text is "1.2." before trimming. A level of 1
    // or less keeps nothing.
    for (qsizetype i = 0; i < fim; ++i) {
        const QChar c = texto[i];
        if (!(c == u'.' || ehDigito(c) || ehMaiuscula(c)))
            continue;
        if (c == u'.')
            ++contagem;
        if (contagem >= nivel)
            break;
        resultado.append(c);
    }
    return AparaTexto(resultado);
}

int ContarPontos(const QString& texto)
{
    return int(texto.count(u'.'));
}

QString CompletarComZeros(const QString& texto, int largura, const QString& preenchimento)
{
    QString resultado;
    // The width is bounded to the range 0 to 65535.
    anexarCompletado(resultado, texto, qBound(0, largura, 65535), preenchimento);
    return resultado;
}

QString CortarCodigo(const QString& texto, const QString& separador)
{
    const bool umCaractere = separador.size() == 1;
    const QChar sep = umCaractere ? separador[0] : QChar();
    QString resultado;
    resultado.reserve(texto.size());
    int seguidos = 0;
    // Blanks are always dropped. With a one-character separator, a second separator in a row ends
    // the text and removes the first. For example, "1. 2..3" with "." gives "1.2". A longer
    // separator only removes the blanks.
    for (QChar c : texto) {
        if (c == u' ')
            continue;
        if (umCaractere && c == sep)
            ++seguidos;
        else
            seguidos = 0;
        if (seguidos == 2) {
            resultado.chop(1);
            break;
        }
        resultado.append(c);
    }
    return resultado;
}

bool CodigoValido(const QString& texto)
{
    const QString limpo = RemoverNaoImprimiveis(texto);
    bool valido = false;
    int pontosSeguidos = 0;
    // The text is valid only if it has at least one digit and no second dot since the last digit.
    // So "1.a.2" is not valid.
    for (QChar c : limpo) {
        if (ehDigito(c)) {
            valido = true;
            pontosSeguidos = 0;
        } else if (c == u'.') {
            if (++pontosSeguidos == 2)
                return false;
        }
    }
    return valido;
}

QString RemoverNaoImprimiveis(const QString& texto)
{
    qsizetype b = 0;
    while (b < texto.size() && !ehImprimivel(texto[b]))
        ++b;
    // At most 255 characters are kept, counted from the first printable one. Codes outside 33 to
    // 126, blanks included, are trimmed from both ends.
    qsizetype e = qMin(texto.size(), b + 255);
    while (e > b && !ehImprimivel(texto[e - 1]))
        --e;
    return texto.mid(b, e - b);
}

QString ChaveUsuario(const QString& codigoUsuario, const QString& preenchimento)
{
    // The key is five wide. "42" with fill "0" gives "00042".
    return CompletarComZeros(codigoUsuario, 5, preenchimento);
}

QString MontarCaminhoRelatorios()
{
    // The user code comes from the command line: its key names one folder and nothing more.
    return CaminhoSistema + QStringLiteral("Usuarios/") +
           platform::safeFileName(ChaveUsuario(CodigoUsuario, QStringLiteral("0"))) +
           QStringLiteral("/Relatorios e Consultas/");
}

namespace {

bool mesmoTextoSemCaixa(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    // The texts are compared code unit by code unit, and only a to z are folded to capitals.
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    for (qsizetype i = 0, n = a.size(); i < n; ++i)
        if (pa[i] != pb[i] && maiusculaAscii(pa[i]) != maiusculaAscii(pb[i]))
            return false;
    return true;
}

void ajustarArvore(QTreeWidget* arvore, bool expandir)
{
    if (!arvore)
        return;
    // The tree is hidden while its nodes change and is shown again only if it was visible before.
    const bool estavaOculta = arvore->isHidden();
    arvore->hide();
    // Every node in turn, parents before children: the end state is each one expanded (or collapsed).
    for (QTreeWidgetItemIterator it(arvore); *it; ++it) {
        (*it)->setExpanded(expandir);
        // Events are processed after each node, so other events can run in the middle of the walk.
        QCoreApplication::processEvents();
    }
    // The first top-level node becomes the current item.
    if (arvore->topLevelItemCount() > 0)
        arvore->setCurrentItem(arvore->topLevelItem(0));
    QCoreApplication::processEvents();
    if (!estavaOculta)
        arvore->show();
}

} // namespace

QTreeWidgetItem* LocalizarNo(QTreeWidget* arvore, const QString& texto, bool tornarVisivel)
{
    if (!arvore || arvore->topLevelItemCount() == 0)
        return nullptr;
    // The first match wins, parents before children. A null or empty tree gives nullptr.
    for (QTreeWidgetItemIterator it(arvore); *it; ++it) {
        QTreeWidgetItem* no = *it;
        if (!mesmoTextoSemCaixa(no->text(0), texto))
            continue;
        if (tornarVisivel) {
            // Every ancestor is expanded before scrolling, so the found node can be shown.
            for (QTreeWidgetItem* pai = no->parent(); pai; pai = pai->parent())
                pai->setExpanded(true);
            arvore->scrollToItem(no);
        }
        return no;
    }
    return nullptr;
}

void ExpandirArvore(QTreeWidget* arvore)
{
    ajustarArvore(arvore, true);
}

void RecolherArvore(QTreeWidget* arvore)
{
    ajustarArvore(arvore, false);
}
