/*
 * Reads and rewrites permission texts as lists of "key=letters" lines. The helpers split the text,
 * find a user's line by key, read or set that line's letters and join the lines back with CR LF.
 * Keys and letters are compared after upper-casing.
 */
#include "common/UPermissoes.h"

#include "shell/UVariaveis.h"

QStringList DividirLinhasPermissao(const QString& texto)
{
    QStringList linhas;
    const int n = texto.size();
    int inicio = 0;
    int i = 0;
    while (i < n) {
        const QChar c = texto.at(i);
        if (c == u'\r' || c == u'\n') {
            linhas.append(texto.mid(inicio, i - inicio));
            // A CR directly followed by LF is one break, so "A\r\nB" gives the lines "A" and "B"
            // with no empty line between them.
            if (c == u'\r' && i + 1 < n && texto.at(i + 1) == u'\n')
                ++i;
            inicio = i + 1;
        }
        ++i;
    }
    // Text after the last break becomes the final line. A break at the very end leaves inicio at
    // n, so no line is added.
    if (inicio < n)
        linhas.append(texto.mid(inicio));
    return linhas;
}

QStringList LinhasPermissao(const QString& texto)
{
    return DividirLinhasPermissao(MaiusculasAscii(texto));
}

int IndiceLinhaUsuario(const QStringList& linhas, const QString& chave)
{
    if (chave.isEmpty())
        return -1;
    const QString chaveMaiuscula = MaiusculasAscii(chave);
    for (int i = 0; i < linhas.size(); ++i) {
        const QString& linha = linhas.at(i);
        const int igual = linha.indexOf(u'=');
        if (igual < 0)
            continue;
        // Only the first "=" splits the line, so a key can never hold "=" while the letters may.
        if (MaiusculasAscii(linha.left(igual)) == chaveMaiuscula)
            return i;
    }
    return -1;
}

QString LetrasUsuario(const QStringList& linhas, const QString& chave)
{
    const int i = IndiceLinhaUsuario(linhas, chave);
    if (i < 0)
        return QString();
    const QString& linha = linhas.at(i);
    // For example, the line "00012=AV" gives "AV".
    return linha.mid(linha.indexOf(u'=') + 1);
}

void DefinirLetrasUsuario(QStringList& linhas, const QString& chave, const QString& letras)
{
    if (chave.isEmpty())
        return;
    const int i = IndiceLinhaUsuario(linhas, chave);
    if (letras.isEmpty()) {
        if (i >= 0)
            linhas.removeAt(i);
        return;
    }
    // The key is written as given; TextoPermissao upper-cases it when the text is rebuilt.
    const QString linha = chave + u'=' + letras;
    if (i >= 0)
        linhas[i] = linha;
    else
        linhas.append(linha);
}

QString TextoPermissao(const QStringList& linhas)
{
    QString texto;
    for (const QString& linha : linhas) {
        texto += linha;
        texto += QStringLiteral("\r\n");
    }
    return MaiusculasAscii(texto);
}

bool LetraConcedida(const QString& valor, QChar letra)
{
    // This is a substring test: 'v' against the value "av" is true.
    return MaiusculasAscii(valor).contains(MaiusculasAscii(QString(letra)));
}

bool PermissaoConcedida(const QString& textoPermissao, const QString& chave, QChar letra)
{
    return LetraConcedida(LetrasUsuario(DividirLinhasPermissao(textoPermissao), chave), letra);
}
