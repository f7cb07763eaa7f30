#pragma once
#include "platform/dataset/DataTypes.h"

#include <QString>

// Global parameters of the program: the command-line values (stored upper-cased),
// the program and working folders, the SQL text being built and the connection state.
extern QString ModoExecucao;
extern QString CodigoFilial;
extern QString CodigoUsuario;
extern QString ArquivoConexao;
extern QString ArquivoSQL;
extern QString NomeTela;
extern QString CampoChave;
extern QString TipoImpressao;
extern QString CaminhoPDF;
extern QString ExecutarPrograma;
extern QString CaminhoPrograma;

extern QString CaminhoSistema;    // program folder, with its trailing '/'
extern QString CaminhoRelatorios; // the user's working folder
extern QString InstrucaoSQL;      // SQL text sent as a data request
extern int EstadoConexao;         // 0 before start-up, 1 string not built, 2 built
extern platform::Bookmark MarcadorRegistro; // the remembered row (GuardarPosicao)

extern const QString VersaoSistema; // "01.01.006"
extern const QString MascaraCodigo; // "99.99.99.99"

// Installation settings file in the program folder, and the administrator code read from it
// (section [Geral], key Administrador); empty when not set: then nobody is administrator.
extern const QString ArquivoConfiguracao; // "gerador-relatorios.ini"
QString CodigoAdministrador();
// True when the command-line user code, exactly as stored, is the administrator code.
bool UsuarioAdministrador();

// Upper-cases the ASCII letters a-z only; every other character stays as it is.
QString MaiusculasAscii(const QString& text);
// Trims blanks and control characters (codes 0 to 32) at both ends.
QString AparaTexto(const QString& text);

// Clears every global back to its start value (tests).
void LimparVariaveis();
