#pragma once
#include <QByteArray>
#include <QString>

// Stored layouts (report templates, cube layouts) and permission texts, shared by the
// catalogue, per-screen and cube windows.
//
// A stored layout is a whole file kept in a blob column beside its file name (no folder,
// upper-case). Before use it is written to the user's working folder; after the designer
// it is read back into the column.
// The permission text and its letter test are in common/UPermissoes.h.

// File-name part of a path ('/' and '\' both count as separators).
QString ParteNomeArquivo(const QString& caminho);
// Folder part of a path, with its trailing separator; empty for a bare name.
QString PartePasta(const QString& caminho);

// The path with its file-name part upper-cased (a-z only); the folders stay as they are.
QString NomeArquivoMaiusculo(const QString& caminho);

// The file name that the system makes of a name chosen by the user for a file it creates or
// reads: the file-name part upper-cased and `extensao` (".FR3", ".PDF", ".MDS") appended when the
// upper-cased path does not contain it anywhere.
QString NomeEscolhidoComExtensao(const QString& escolhido, const QString& extensao);

// The working copy of a stored layout: CaminhoRelatorios and the upper-cased file-name part of
// the stored file name.
QString CaminhoCopiaTrabalho(const QString& nomeArquivoArmazenado);

// Creates a folder with every missing folder above it; throws platform::Exception on failure.
void CriarPastas(const QString& pasta);

// Writes the whole content to the file, replacing it at once (the folder must exist);
// throws platform::Exception with the error's text on failure. `duravel` false: the file is
// not forced to the disk before the replace (a working copy that is written again from the
// database every time needs no more, and the wait for the disk can be a tenth of a second).
void GravarConteudoArquivo(const QByteArray& conteudo, const QString& caminho, bool duravel = true);

// Reads a whole file, found with its letters' case ignored; throws platform::Exception on failure.
QByteArray LerConteudoArquivo(const QString& caminho);

// True when a regular file of that name exists (case ignored on this file system).
bool ArquivoExiste(const QString& caminho);
// The existing file's real name (case ignored), or the path itself when none exists.
QString CaminhoExistente(const QString& caminho);

// "Erro ao tentar salvar o arquivo no caminho: [path] " + line break + error text.
QString MensagemErroGravacao(const QString& caminho, const QString& erro);

// True when the text is a whole number (optionally signed), fit to go unquoted into SQL.
bool NumeroInteiro(const QString& texto);
// The text as a quoted SQL literal: single quotes around it, inner quotes doubled.
QString TextoSQL(const QString& texto);
