#pragma once
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Structured codes (up to four groups of up to two digits separated by dots), the user key,
// the user's working folder and the tree helpers of the catalogue and cube windows.
//
// Character classes go by character code; upper-casing changes only the letters a to z.
// Trimming removes blanks and control characters (codes 0 to 32) at both ends.

// Edit mask of a code field for the mode: "" (the mask as it is, or with ";0;_"), "0" (";0;_",
// literals left out of the value) or "1" (";1;_", literals kept). Any other mode, or an empty
// MascaraCodigo with mode "", keeps the current mask, which is then returned as it is.
QString MascaraCodigoParaModo(const QString& mascaraAtual, const QString& modo);

// Sets the edit mask of a text field (any type with editMask() and setEditMask(QString)).
template <class Campo>
void AplicarMascaraCodigo(Campo& campo, const QString& modo)
{
    const QString atual = campo.editMask();
    const QString nova = MascaraCodigoParaModo(atual, modo);
    if (nova != atual)
        campo.setEditMask(nova);
}

// The runs of a masked text (blanks, digits and "A" to "z"), each zero-padded back to its length,
// joined without separators: 01.02.__.__ -> 0102____.
QString CodigoCompacto(const QString& texto);

// Level of a typed code: groups filled before the first empty position (0 to 3), 9 when none is empty.
int NivelCodigo(const QString& texto);

// The runs that a character outside blanks, ".", digits and A-Z ends; empty for every structured code.
QString NormalizarCodigo(const QString& texto);

// Filled part of a typed code: its digits and dots up to the first doubled dot, no trailing dot.
QString CodigoPreenchido(const QString& texto);

// The code cut before its (level - 1)-th dot: the parent code (empty for a level of 1 or less).
QString CodigoAteNivel(const QString& texto, int nivel);

// Number of "." characters.
int ContarPontos(const QString& texto);

// Fixed-width, zero-padded text (width 0 to 65535): 7 -> 007; 0001234 (5) -> 01234.
// A blank text gives the fill repeated to the width, or "" for an empty fill.
QString CompletarComZeros(const QString& texto, int largura, const QString& preenchimento);

// The text without blanks, cut before its first doubled separator: 01.02.  .   -> 01.02.
QString CortarCodigo(const QString& texto, const QString& separador);

// True when the cleaned text has a digit and no doubled dot.
bool CodigoValido(const QString& texto);

// The text without non-printable characters (outside codes 33 to 126) at its ends, at most 255 characters.
QString RemoverNaoImprimiveis(const QString& texto);

// User key of a user code: CompletarComZeros(code, 5, fill). The working folder uses the fill "0",
// the permission texts an empty fill.
QString ChaveUsuario(const QString& codigoUsuario, const QString& preenchimento);

// The user's working folder: CaminhoSistema, "Usuarios/", the user key of CodigoUsuario (fill "0")
// and "/Relatorios e Consultas/" (ends with '/'). Separators and a ".." in the key become '_'.
QString MontarCaminhoRelatorios();

// First node, in tree order (collapsed branches included), whose text equals the given text with
// a-z upper-cased on both sides; nullptr when none. With tornarVisivel its parents are expanded and
// the tree scrolls to it.
QTreeWidgetItem* LocalizarNo(QTreeWidget* arvore, const QString& texto, bool tornarVisivel);

// Expand / collapse every node with the tree hidden, then select the first node.
void ExpandirArvore(QTreeWidget* arvore);
void RecolherArvore(QTreeWidget* arvore);
