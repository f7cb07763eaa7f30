#pragma once
#include "platform/script/Scope.h"

#include <QString>

// The report script function module: 38 functions (amounts in words, numbers, texts,
// names, dates, the date-pair file and two values of the command line) that every
// report script can call, listed in the designer under "Funções Especiais".
class TFuncoesRelatorio : public platform::script::FunctionModule {
public:
    explicit TFuncoesRelatorio(platform::script::Scope& script);

    // The handler of every function: the declared name in upper case and the values.
    platform::script::Value CallMethod(const QString& MethodName, const platform::script::Arguments& Params);
};

// Adds the module to the script engine's list of function-module classes. The start-up
// calls it once, before any report component exists; further calls change nothing.
void RegistrarFuncoesRelatorio();

// Category of the 38 functions.
extern const QString CategoriaFuncoesEspeciais; // "Funções Especiais"

// The rules, callable on their own.
namespace FuncoesRelatorio {

QString NumeroPorExtenso(quint32 n);
QString Extenso(double Numero);                 // Numero not Null
double Divide(double X, double Y);
int Ceil(double X);
QString PriMaiuscula(const QString& Texto);
QString FormatarCurr(const QString& Fmt, qint64 ValueScaled);
QString FormataCPF(const QString& CPF);
QString FormataCGC(const QString& CGC);
QString Sobrenome(const QString& S);
QString RemoveAcentos(const QString& Str);
QString PrimeiroNome(const QString& Nome);
QString RomanNum(int num);
bool StrToBoolean(const QString& s);
QString AbreviaNome(const QString& Nome);
QString DifHora(const QString& Inicio, const QString& Fim);
QString DifDias(double DataVenc, double DataAtual);
QString NomedoMes(double dData);
QString IdadeN(double Nascimento);
double ProximoDiaUtil(double dData);
QString Replicate(const QString& Caracter, int Quant);
QString DataExtenso(double Data);
int IdadeAtual(double Nasc);
double roundx(double dValIni, int iCasas);
QString Preenche(const QString& X, const QString& Y, int Z);
int idade(const QString& Nascimento, const QString& DataAtual);
bool ExisteArquivo(const QString& FileName);
QString CaminhoAplicacao();
QString LerData(const QString& Section);
QString SalvarData(const QString& Section, double Data1, double Data2);
QString GetCodigoEmpresa();
QString GetCodigoUsuario();
QString QuotedStr2(const QString& S);
QString PadR(const QString& Text, int Tam);
QString PadL(const QString& Text, int Tam);
QString LeftCaracter(const QString& Text, const QString& Caracter, int Tam);
QString LeftZero(const QString& Text, quint16 Tam, const QString& RetQdoVazio = QString());
int Perform(quint32 Msg, int WParam, int LParam);
QString TrocaVirgulaPorPonto(const QString& Valor, const QString& De, const QString& Para);

// Path of the date-pair file: program folder + "Config/Datas.Ini".
QString ArquivoDatas();

} // namespace FuncoesRelatorio
