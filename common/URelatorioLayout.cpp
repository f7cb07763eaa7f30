/*
 * Path-part helpers, working-copy paths, whole-file writes and reads, and small SQL text helpers
 * used when a stored layout moves between its blob column and the working folder. A write replaces
 * its target in one step, either through a temporary file and a rename or through QSaveFile. A
 * read first resolves the file name with case ignored.
 */
#include "common/URelatorioLayout.h"

#include "platform/core/Exception.h"
#include "platform/core/Paths.h"
#include "shell/UVariaveis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

static int UltimoSeparador(const QString& caminho)
{
    // The separator that occurs last wins. For "dir\\sub/x.fr3" this gives "x.fr3" and
    // "dir\\sub/". With no separator the result is -1, so the name is the whole path and the
    // folder part is empty.
    return qMax(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
}

QString ParteNomeArquivo(const QString& caminho)
{
    return caminho.mid(UltimoSeparador(caminho) + 1);
}

QString PartePasta(const QString& caminho)
{
    return caminho.left(UltimoSeparador(caminho) + 1);
}

QString NomeArquivoMaiusculo(const QString& caminho)
{
    return PartePasta(caminho) + MaiusculasAscii(ParteNomeArquivo(caminho));
}

QString NomeEscolhidoComExtensao(const QString& escolhido, const QString& extensao)
{
    // The extension may appear anywhere. "vendas" gives "VENDAS.FR3", while "rel.fr3.bak" stays
    // "REL.FR3.BAK" without a second extension.
    if (MaiusculasAscii(escolhido).contains(MaiusculasAscii(extensao)))
        return NomeArquivoMaiusculo(escolhido);
    return NomeArquivoMaiusculo(escolhido + extensao);
}

QString CaminhoCopiaTrabalho(const QString& nomeArquivoArmazenado)
{
    // CaminhoRelatorios is joined without a separator, so it needs its trailing '/'.
    return CaminhoRelatorios + MaiusculasAscii(ParteNomeArquivo(nomeArquivoArmazenado));
}

void CriarPastas(const QString& pasta)
{
    // An empty path or an existing folder needs no work.
    if (pasta.isEmpty() || QFileInfo(pasta).isDir())
        return;
    if (!QDir().mkpath(pasta))
        throw platform::Exception(QString::fromUtf8("Não foi possível criar a pasta \"%1\".").arg(pasta));
}

void GravarConteudoArquivo(const QByteArray& conteudo, const QString& caminho, bool duravel)
{
    if (!duravel) {
        // The temporary file sits beside the target, so the rename stays on one file system.
        // QTemporaryFile replaces the XXXXXX part with a unique suffix.
        QTemporaryFile temporario(caminho + QStringLiteral(".XXXXXX"));
        if (!temporario.open())
            throw platform::Exception(temporario.errorString());
        if (temporario.write(conteudo) != conteudo.size() || !temporario.flush())
            throw platform::Exception(temporario.errorString());
        // QTemporaryFile creates the file readable by its owner only; this widens read access
        // before the file takes the final name.
        temporario.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
        temporario.close();
        // rename replaces an existing target in one step. When it fails, the temporary is still
        // removed when the object goes out of scope.
        if (std::rename(QFile::encodeName(temporario.fileName()).constData(), QFile::encodeName(caminho).constData()) != 0)
            throw platform::Exception(QString::fromLocal8Bit(std::strerror(errno)));
        // After the rename no file is left under the temporary name, so nothing should be removed.
        temporario.setAutoRemove(false);
        return;
    }
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        throw platform::Exception(arquivo.errorString());
    // A short write cancels the save, which leaves any existing file untouched.
    if (arquivo.write(conteudo) != conteudo.size()) {
        const QString erro = arquivo.errorString();
        arquivo.cancelWriting();
        throw platform::Exception(erro);
    }
    // The commit puts the new file in place; when it fails, the old file stays.
    if (!arquivo.commit())
        throw platform::Exception(arquivo.errorString());
}

QByteArray LerConteudoArquivo(const QString& caminho)
{
    // The case-resolved path is opened, while the messages show the path as the caller gave it.
    QFile arquivo(CaminhoExistente(caminho));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw platform::Exception(QString::fromUtf8("Não foi possível abrir o arquivo \"%1\": %2")
                                      .arg(caminho, arquivo.errorString()));
    QByteArray conteudo = arquivo.readAll();
    // readAll does not report errors itself, so the device's error state is checked afterwards.
    if (arquivo.error() != QFileDevice::NoError)
        throw platform::Exception(arquivo.errorString());
    return conteudo;
}

bool ArquivoExiste(const QString& caminho)
{
    return platform::fileExistsCaseInsensitive(caminho);
}

QString CaminhoExistente(const QString& caminho)
{
    return platform::resolveCaseInsensitive(caminho);
}

QString MensagemErroGravacao(const QString& caminho, const QString& erro)
{
    return QStringLiteral("Erro ao tentar salvar o arquivo no caminho: [") + caminho + QStringLiteral("] \n") + erro;
}

bool NumeroInteiro(const QString& texto)
{
    // The whole text must match, so blanks are rejected: "+12" passes, while "1.0", " 7" and ""
    // fail.
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?[0-9]+$"));
    return inteiro.match(texto).hasMatch();
}

QString TextoSQL(const QString& texto)
{
    QString t = texto;
    // For example, O'Brien becomes 'O''Brien'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}
