#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

// Permission texts: one line per user, the user key, "=" and the user's letters
// (A alterar, C caminho, E extrair, L limpar, V visualizar). Lines are separated by CR, LF or CR LF.

// The lines of a permission text, split at every CR, LF or CR LF. Empty lines and lines without "="
// are kept; a line break at the very end adds no empty line. An empty text gives no line.
QStringList DividirLinhasPermissao(const QString& texto);

// The lines as the permission editors hold them: the whole text upper-cased (a-z), then split.
QStringList LinhasPermissao(const QString& texto);

// Position of the user's line: the first line with "=" whose part before its first "=" equals the
// key, a-z compared without regard to case; -1 when none (and always for an empty key).
int IndiceLinhaUsuario(const QStringList& linhas, const QString& chave);

// Everything after the first "=" of the user's line; empty when the user has no line.
QString LetrasUsuario(const QStringList& linhas, const QString& chave);

// Sets the user's letters: the line is replaced when the user has one and appended after the last
// line when not; empty letters delete the line. Lines of other keys are left as they are.
void DefinirLetrasUsuario(QStringList& linhas, const QString& chave, const QString& letras);

// The text written back: every line upper-cased and followed by CR LF; empty without lines.
QString TextoPermissao(const QStringList& linhas);

// True when the letter, upper-cased, occurs anywhere in the user's value, upper-cased.
bool LetraConcedida(const QString& valor, QChar letra);

// The permission test on a stored text: does the user (by key) hold the letter?
bool PermissaoConcedida(const QString& textoPermissao, const QString& chave, QChar letra);
