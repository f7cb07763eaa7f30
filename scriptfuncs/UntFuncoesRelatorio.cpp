/*
 * Gives the report script engine a set of helper functions: amounts and dates in words, text
 * padding and formatting, age and date arithmetic, and a pair of dates kept per section in an INI
 * file under the program's Config folder. kRegistros, indexed by the Funcao enum, holds each
 * function's declaration and help text. The constructor registers every entry with one shared
 * handler. CallMethod maps the called name back to the enum through nomes(), converts the
 * arguments by position and calls the matching plain function in FuncoesRelatorio. kRegistros must
 * stay in enum order, because the enum value is both the array index and the dispatch key.
 */
#include "scriptfuncs/UntFuncoesRelatorio.h"

#include "platform/core/Environment.h"
#include "platform/core/TextDecoding.h"
#include "platform/script/Formatting.h"
#include "shell/UVariaveis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <cmath>

using platform::script::Arguments;
using platform::script::Value;
namespace fmt = platform::script::format;

// Help category under which every function of this module is registered.
const QString CategoriaFuncoesEspeciais = QStringLiteral("Funções Especiais");

namespace {

// Word tables of the amounts in words.
const char16_t* const kUnidades[] = {u"um", u"dois", u"três", u"quatro", u"cinco", u"seis", u"sete",
                                     u"oito", u"nove", u"dez", u"onze", u"doze", u"treze", u"quatorze",
                                     u"quinze", u"dezesseis", u"dezessete", u"dezoito", u"dezenove"};
// kDezenas is indexed by the tens digit minus one and kCentenas by the hundreds digit minus one.
// The first kCentenas word is reached only for exactly 100, since 101 to 199 take the "cento"
// branch.
const char16_t* const kDezenas[] = {u"dez", u"vinte", u"trinta", u"quarenta", u"cinqüenta",
                                    u"sessenta", u"setenta", u"oitenta", u"noventa"};
const char16_t* const kCentenas[] = {u"cem", u"duzentos", u"trezentos", u"quatrocentos", u"quinhentos",
                                     u"seiscentos", u"setecentos", u"oitocentos", u"novecentos"};

// Indexed by month minus one.
const char16_t* const kMeses[] = {u"Janeiro", u"Fevereiro", u"Março", u"Abril", u"Maio", u"Junho",
                                  u"Julho", u"Agosto", u"Setembro", u"Outubro", u"Novembro", u"Dezembro"};
// Indexed by dayOfWeek() % 7, so Sunday (7) lands at index 0.
const char16_t* const kDiasSemana[] = {u"Domingo", u"Segunda-feira", u"Terça-feira", u"Quarta-feira",
                                       u"Quinta-feira", u"Sexta-feira", u"Sábado"};
const char kDiasDosMeses[] = "312831303130313130313031";

// Turns a UTF-16 table literal into a QString.
QString w(const char16_t* s) { return QString::fromUtf16(s); }

// Trims every character with a code up to 32 at both ends.
QString trimmed(const QString& s)
{
    // An all-blank string comes back empty: b reaches e and the second loop never runs.
    int b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

// Copy(S, Index, Count) with 1-based positions: a position beyond the end gives "".
QString copy(const QString& s, int index, int count) { return index > s.size() ? QString() : s.mid(index - 1, count); }

// Today's date from the platform clock, not the system clock directly.
QDate hoje() { return platform::currentDateTime().date(); }

// Script dates arrive as day numbers, and Value::dateFromDays turns them into dates.
QDate dataDe(double days) { return Value::dateFromDays(days); }

// Longest text a function builds from a count the script gives.
constexpr qint64 kMaxTexto = 1000000;

void checarTamanho(qint64 tamanho)
{
    // Called before any repeat or pad. For example, Replicate("ab", 600000) asks for 1,200,000
    // characters and throws instead of allocating.
    if (tamanho > kMaxTexto)
        throw platform::script::ScriptError(
            QStringLiteral("Texto pedido grande demais: %1 caracteres (o máximo é %2)").arg(tamanho).arg(kMaxTexto));
}

// Month must be 1 to 12. February of a leap year gives 29; any other month reads its two digits
// from kDiasDosMeses at offset (month - 1) * 2, so month 3 reads from offset 4.
int diasDoMes(int month, int year)
{
    if (month == 2 && QDate::isLeapYear(year))
        return 29;
    return QString::fromLatin1(kDiasDosMeses + (month - 1) * 2, 2).toInt();
}

[[noreturn]] void erroConversao(const QString& text, const char* what)
{
    // The message names the rejected text and what it should have been, a time or a date.
    throw platform::script::ConversionError(QStringLiteral("'%1' não é %2 válida").arg(text, QLatin1String(what)));
}

// ---------------------------------------------------------------------------------------
// The date-pair file: a small INI reader and writer that keeps the rest of the file as it
// is, matches section and key names without regard to case and writes one key at a time.

class ArquivoIni {
public:
    explicit ArquivoIni(const QString& path) : m_path(path)
    {
        QFile f(path);
        // A file that cannot be opened leaves no lines and neither flag set, so a later save
        // writes it as Windows-1252.
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = f.readAll();
        // Checks for the UTF-8 byte-order mark.
        m_bom = bytes.startsWith("\xEF\xBB\xBF");
        m_utf8 = m_bom;
        if (!m_utf8) {
            bool ascii = true;
            for (char c : bytes)
                if (uchar(c) >= 0x80)
                    ascii = false;
            // non-ASCII text that decodes as UTF-8 stays UTF-8
            m_utf8 = !ascii && platform::decodeText(bytes) != platform::fromWindows1252(bytes);
        }
        QString text = platform::decodeText(bytes);
        // CRLF becomes LF before splitting. The empty last piece left by a closing newline is
        // dropped, so saving does not add a blank line each time.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        m_lines = text.split(QLatin1Char('\n'));
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }

    bool readString(const QString& section, const QString& key, QString* value) const
    {
        int begin = 0, end = 0;
        if (!findSection(section, &begin, &end))
            return false;
        const int line = findKey(key, begin, end);
        if (line < 0)
            return false;
        const QString& l = m_lines.at(line);
        // The value is everything after the first '=', trimmed. One pair of matching single or
        // double quotes around it is removed.
        QString v = l.mid(l.indexOf(QLatin1Char('=')) + 1).trimmed();
        if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                              (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
            v = v.mid(1, v.size() - 2);
        *value = v;
        return true;
    }

    // Writes one key and saves the file; throws naming the file when it cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value)
    {
        const QString entry = key + QLatin1Char('=') + value;
        int begin = 0, end = 0;
        if (!findSection(section, &begin, &end)) {
            // A missing section is appended at the end of the file, with this key as its only
            // line.
            m_lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        } else {
            const int line = findKey(key, begin, end);
            if (line >= 0) {
                m_lines[line] = entry;
            } else {
                // A new key goes after the section's last non-blank line, so blank lines before
                // the next header stay after it.
                int at = end;
                while (at > begin && trimmed(m_lines.at(at - 1)).isEmpty())
                    --at;
                m_lines.insert(at, entry);
            }
        }
        // Every call saves the whole file, so writing two keys saves twice.
        save();
    }

private:
    QString m_path;
    QStringList m_lines;
    bool m_utf8 = false;
    bool m_bom = false;

    static bool sameName(const QString& a, const QString& b)
    {
        // Names are compared after trimming and in ASCII upper case.
        return platform::script::asciiUpper(a.trimmed()) == platform::script::asciiUpper(b.trimmed());
    }

    // Lines of a section: from the line after its header up to the next header.
    bool findSection(const QString& section, int* begin, int* end) const
    {
        // The first matching section wins. A header is a trimmed line starting with '[', and its
        // name is the text up to the first ']'.
        for (int i = 0; i < m_lines.size(); ++i) {
            const QString l = trimmed(m_lines.at(i));
            if (!l.startsWith(QLatin1Char('[')))
                continue;
            const int close = l.indexOf(QLatin1Char(']'));
            if (close < 0 || !sameName(l.mid(1, close - 1), section))
                continue;
            *begin = i + 1;
            int j = i + 1;
            while (j < m_lines.size() && !trimmed(m_lines.at(j)).startsWith(QLatin1Char('[')))
                ++j;
            *end = j;
            return true;
        }
        return false;
    }

    int findKey(const QString& key, int begin, int end) const
    {
        for (int i = begin; i < end; ++i) {
            const QString& l = m_lines.at(i);
            const int eq = l.indexOf(QLatin1Char('='));
            // A key line needs an '=' after at least one character and must not start with ';'.
            if (eq > 0 && !trimmed(l).startsWith(QLatin1Char(';')) && sameName(l.left(eq), key))
                return i;
        }
        return -1;
    }

    void save()
    {
        // Lines are joined with CRLF plus a closing CRLF. The text is written back in the encoding
        // it was read in, with the byte-order mark only if it was there.
        const QString text = m_lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
        QByteArray bytes;
        if (m_utf8)
            bytes = (m_bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
        else
            bytes = platform::toWindows1252(text);
        // QSaveFile writes through a temporary file and commits it, falling back to writing in
        // place when it must. Any failure throws an error that names the file.
        QSaveFile f(m_path);
        f.setDirectWriteFallback(true);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw platform::Exception(
                QStringLiteral("Não foi possível gravar no arquivo %1").arg(QDir::toNativeSeparators(m_path)));
    }
};

// The Config folder under the program folder; CaminhoAplicacao, LerData and SalvarData create it
// before use.
QString pastaConfig() { return platform::programFolder() + QStringLiteral("Config"); }

void criarPastaConfig() { QDir().mkpath(pastaConfig()); }

// The dispatch table: registration order, declaration and description.
struct Registro {
    const char16_t* declaracao;
    const char16_t* descricao;
};

// Order matches kRegistros, and fTotal is the count that sizes it.
enum Funcao {
    fExtenso, fDivide, fNz, fCeil, fPriMaiuscula, fFormatarCurr, fFormataCPF, fFormataCGC, fSobrenome,
    fRemoveAcentos, fPrimeiroNome, fRomanNum, fStrToBoolean, fAbreviaNome, fDifHora, fDifDias, fNomedoMes,
    fIdadeN, fProximoDiaUtil, fReplicate, fDataExtenso, fIdadeAtual, froundx, fPreenche, fidade,
    fExisteArquivo, fCaminhoAplicacao, fLerData, fSalvarData, fGetCodigoEmpresa, fGetCodigoUsuario,
    fQuotedStr2, fPadR, fPadL, fLeftCaracter, fLeftZero, fPerform, fTrocaVirgulaPorPonto, fTotal
};

// Used only to build AbreviaNome's help text, so the description shows the function's real output.
const char16_t* const kExemploNome = u"Maria Aparecida Souza da Silva";

// Indexed by Funcao. A null declaration or description is composed by declaracao or descricao
// instead.
const Registro kRegistros[fTotal] = {
    {u"function Extenso(Numero: Real): String", u"Retorna o valor por extenso"},
    {u"function Divide(X, Y: Real): Real", u"Divide X por Y, retorna 0 se Y for nulo ou 0."},
    {u"function Nz(Value: Variant; ValueIfNull: Variant): Variant",
     u"Retorna Value se este não é nulo, se for retorna ValueIfNull"},
    {u"function Ceil(const X: Extended): Integer",
     u"Retorna a parte inteira do valor X arredondado para cima se houver decimais"},
    {u"function PriMaiuscula(Texto: String): String",
     u"Converte a primeira letra do texto para maiúscula e as restantes para minuscula"},
    {u"function FormatarCurr(Fmt : string; Value : Currency): string", u"Formata número para Currency"},
    {u"function FormataCPF(CPF : string): string", u"Formata uma cadeia de strings referente ao CPF"},
    {u"function FormataCGC(CGC : string): string", u"Formata uma cadeia de strings referente ao CGC"},
    {u"function Sobrenome(S : string) : string", u"Retorna o Sobrenome de um nome especificado"},
    {u"function RemoveAcentos(Str:String): String", u"Remove caracteres acentuados de uma string"},
    {u"function PrimeiroNome (Nome : String) : String", u"Retorna o primeiro nome de uma pessoa"},
    {u"function RomanNum(num:integer):string", u"Converte um valor integer em Romano"},
    {u"function StrToBoolean(s: string): boolean",
     u"Converte um valor String em Booleano. Se a String for TRUE, T, YES, Y, ON, O ou 1; então retorna True. "
     u"Senão retorna False."},
    {u"function AbreviaNome(Nome: String): String", nullptr}, // composed below
    {u"function DifHora(Inicio,Fim : String):String", u"Retorna a diferença entre duas horas"},
    {u"function DifDias(DataVenc:TDateTime, CallMethod, FR_GROUP,  DataAtual:TDateTime): String",
     u"Retorna a diferenca de dias entre duas datas"},
    {u"function NomedoMes(dData:TDatetime):string", u"Retorna o nome do mes em extenso, de uma determinada data"},
    {u"function IdadeN(Nascimento:TDateTime) : String", u"Retorna a idade de uma pessoa a partir da data de nascimento"},
    {u"function ProximoDiaUtil(dData : TDateTime) : TDateTime",
     u"Retorna o próximo dia útil caso a data informada caia em um fim de semana"},
    {u"function Replicate(Caracter:String; Quant:Integer): String", u"Repete o mesmo caractere várias vezes"},
    {u"function DataExtenso(Data:TDateTime): String", u"Para exibir uma data por extenso."},
    {u"function IdadeAtual(Nasc : TDate): Integer",
     u"Retorna a idade atual de uma pessoa a partir da data de nascimento. Esta função retorna a idade em formato "
     u"integer"},
    {u"function roundx(dValIni: Double, CallMethod, FR_GROUP,  iCasas:Integer): Double",
     u"Faz o arredondamento conforme o número de casas decimais"},
    {u"function Preenche(X, Y: String, CallMethod, FR_GROUP, Z:Integer):String",
     u"Preenche a variável Y com Z vezes com o caractere X"},
    {u"function idade(Nascimento,DataAtual:string):Integer", u"Retorna a idade de uma pessoa"},
    {u"function ExisteArquivo(const FileName: string): Boolean",
     u"Retorna True caso exista um arquivo ou False caso não exista"},
    {u"function CaminhoAplicacao(): String", u"Retorna o caminho de instalação da aplicação"},
    {u"function LerData(Section: string) : String", u"Lê um arquivo ini com datas."},
    {u"function SalvarData(Section: string; Data1, Data2 : TDateTime) : String", u"Escreve um arquivo ini com 2 datas."},
    {u"function GetCodigoEmpresa() : String;", u"Retorna o código da empresa que o usuário esta logado."},
    {u"function GetCodigoUsuario() : String;", u"Retorna o código do usuário logado."},
    {u"function QuotedStr2(const S: string) : String;", u"Retorna uma String entre aspas."},
    {u"function PadR(Text: String; Tam: Integer): String;", u"Coloca espaços a direita de uma string."},
    {u"function PadL(Text: String; Tam: Integer): String;", u"Coloca espaços a esquerda de uma string."},
    {u"function LeftCaracter(Text, Caracter: string; Tam: Integer): string;",
     u"Preenche uma string com determinado valor a esquerda."},
    {nullptr, u"Preenche uma string com zeros a esquerda."}, // composed below
    {u"function Perform(Msg: Cardinal; WParam, LParam: Longint): Longint;", u"Vai para o próximo componente."},
    {u"function TrocaVirgulaPorPonto(Valor, De, Para : string): String;", u"Troca a virgula por ponto."},
};

QString declaracao(int i)
{
    // LeftZero's declaration, with its empty-string default, is built here instead of stored in
    // the table.
    if (i == fLeftZero)
        return QStringLiteral("function LeftZero(Const Text: string; Const Tam: word; Const RetQdoVazio: String = ") +
               QStringLiteral("''") + QStringLiteral("): string;");
    return w(kRegistros[i].declaracao);
}

QString descricao(int i)
{
    // Runs AbreviaNome on the sample, so the help always matches what the function returns.
    if (i == fAbreviaNome) {
        const QString exemplo = w(kExemploNome);
        return QStringLiteral("Abrevia nomes. Ex: ") + exemplo + QStringLiteral(" vira ") +
               FuncoesRelatorio::AbreviaNome(exemplo) + QStringLiteral(".");
    }
    return w(kRegistros[i].descricao);
}

// Upper-cased name → function, built once from the declarations.
const QHash<QString, int>& nomes()
{
    // Built once, on first use, from the parsed declarations and keyed by the parsed upper-case
    // name.
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (int i = 0; i < fTotal; ++i)
            t.insert(platform::script::Declaration::parse(declaracao(i)).upperName, i);
        return t;
    }();
    return table;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Rules

namespace FuncoesRelatorio {

QString NumeroPorExtenso(quint32 n)
{
    // Zero gives an empty string, which is how zero parts vanish: 1000 gives "um mil " with
    // nothing after "mil".
    if (n == 0)
        return QString();
    // 1 to 19 read kUnidades directly.
    if (n <= 19)
        return w(kUnidades[n - 1]);
    if (n <= 99) {
        // Round tens end in a blank: 20 gives "vinte " and 21 gives "vinte e um".
        if (n % 10 == 0)
            return w(kDezenas[n / 10 - 1]) + QLatin1Char(' ');
        return w(kDezenas[n / 10 - 1]) + QStringLiteral(" e ") + NumeroPorExtenso(n % 10);
    }
    if (n <= 999) {
        if (n % 100 == 0)
            return w(kCentenas[n / 100 - 1]) + QLatin1Char(' ');
        // 101 to 199 start with " cento e ": 150 gives " cento e cinqüenta ".
        if (n < 200)
            return QStringLiteral(" cento e ") + NumeroPorExtenso(n % 100);
        return w(kCentenas[n / 100 - 1]) + QStringLiteral(" e ") + NumeroPorExtenso(n % 100);
    }
    // Larger values recurse on quotient and remainder. 1,000,000 to 1,999,999 take the singular
    // "milhão" and larger millions take "milhões"; billions split the same way at 2,000,000,000.
    if (n <= 999999)
        return NumeroPorExtenso(n / 1000) + QStringLiteral(" mil ") + NumeroPorExtenso(n % 1000);
    if (n <= 1999999)
        return NumeroPorExtenso(n / 1000000) + QStringLiteral(" milhão ") + NumeroPorExtenso(n % 1000000);
    if (n <= 999999999)
        return NumeroPorExtenso(n / 1000000) + QStringLiteral(" milhões ") + NumeroPorExtenso(n % 1000000);
    if (n <= 1999999999)
        return NumeroPorExtenso(n / 1000000000) + QStringLiteral(" bilhão ") + NumeroPorExtenso(n % 1000000000);
    return NumeroPorExtenso(n / 1000000000) + QStringLiteral(" bilhões ") + NumeroPorExtenso(n % 1000000000);
}

QString Extenso(double Numero)
{
    // Zero gives an empty string. The range runs from one cent up to the largest 32-bit unsigned
    // value plus 0.99.
    if (Numero == 0)
        return QString();
    const double minimo = 0.01, maximo = 4294967295.99;
    if (!(Numero >= minimo && Numero <= maximo))
        throw platform::script::ScriptError(QStringLiteral("%1 Valor fora da faixa %2..%3")
                                                .arg(fmt::general(Numero), fmt::general(minimo), fmt::general(maximo)));
    const double inteiro = std::trunc(Numero);
    const quint32 w32 = quint32(inteiro);
    QString s = NumeroPorExtenso(w32);
    // The singular is used for exactly 1, and nothing is added for 0. So 0.25 reads "vinte e cinco
    // centavos", with no "reais" and no joining "e".
    if (w32 == 1)
        s += QStringLiteral(" real");
    else if (w32 != 0)
        s += QStringLiteral(" reais");
    const double fracao = Numero - inteiro;
    if (fracao != 0) {
        if (w32 != 0)
            s += QStringLiteral(" e ");
        // Cents are the fraction times 100, rounded to the nearest whole number.
        const quint32 c = quint32(std::nearbyint(fracao * 100));
        s += NumeroPorExtenso(c);
        s += c == 1 ? QStringLiteral(" centavo") : QStringLiteral(" centavos");
    }
    // Only the first run of two blanks loses one blank: 1.5 builds "um real e cinqüenta  centavos"
    // and returns "um real e cinqüenta centavos".
    const int dupla = s.indexOf(QLatin1String("  "));
    if (dupla >= 0)
        s.remove(dupla, 1);
    return s;
}

// A divisor of zero gives 0 instead of dividing.
double Divide(double X, double Y) { return Y == 0 ? 0.0 : X / Y; }

int Ceil(double X)
{
    const double c = std::ceil(X);
    // A result outside the 32-bit int range throws a conversion error instead of being cast.
    if (!(c >= -2147483648.0 && c <= 2147483647.0))
        throw platform::script::ConversionError(
            QStringLiteral("O valor '%1' está fora da faixa do tipo (Integer)").arg(fmt::general(X)));
    return int(c);
}

QString PriMaiuscula(const QString& Texto)
{
    if (Texto.isEmpty())
        return QString();
    // Only ASCII letters change case: the first character becomes upper case and the rest lower
    // case.
    return platform::script::asciiUpper(Texto.left(1)) + platform::script::asciiLower(Texto.mid(1));
}

// Currency arrives as a fixed-point integer scaled by 10000, so 12345 is formatted as 1.2345.
QString FormatarCurr(const QString& Fmt, qint64 ValueScaled) { return fmt::picture(Fmt, double(ValueScaled) / 10000.0); }

QString FormataCPF(const QString& CPF)
{
    // Pieces are cut by 1-based position, and a short input gives empty pieces but keeps every
    // separator. "12345678901" gives "123.456.789-01".
    return copy(CPF, 1, 3) + QLatin1Char('.') + copy(CPF, 4, 3) + QLatin1Char('.') + copy(CPF, 7, 3) +
           QLatin1Char('-') + copy(CPF, 10, 2);
}

QString FormataCGC(const QString& CGC)
{
    // Cuts 14 characters into groups of 2.3.3/4-2 by the same rule.
    return copy(CGC, 1, 2) + QLatin1Char('.') + copy(CGC, 3, 3) + QLatin1Char('.') + copy(CGC, 6, 3) +
           QLatin1Char('/') + copy(CGC, 9, 4) + QLatin1Char('-') + copy(CGC, 13, 2);
}

QString Sobrenome(const QString& S)
{
    // Returns everything after the first blank; a text without a blank comes back whole.
    const int p = S.indexOf(QLatin1Char(' '));
    return p < 0 ? S : S.mid(p + 1);
}

QString PrimeiroNome(const QString& Nome)
{
    // Returns everything before the first blank; a text without a blank gives an empty string.
    const int p = Nome.indexOf(QLatin1Char(' '));
    return p < 0 ? QString() : Nome.left(p);
}

QString RemoveAcentos(const QString& Str)
{
    // The two strings line up position by position: each listed character becomes the one at the
    // same index, and all others pass through.
    static const QString comAcento = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ");
    static const QString semAcento = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCU");
    QString r = Str;
    for (QChar& c : r) {
        const int p = comAcento.indexOf(c);
        if (p >= 0)
            c = semAcento.at(p);
    }
    return r;
}

QString RomanNum(int num)
{
    // Only 1 to 9999 are converted; anything else gives "Error!".
    if (num < 1 || num > 9999)
        return QStringLiteral("Error!");
    static const QString um = QStringLiteral("IXCM");
    static const QString cinco = QStringLiteral("VLD");
    QString r;
    // Units, tens and hundreds are built from the right, and thousands become that many M's. 1994:
    // 4 gives IV, 9 tens give XC, 9 hundreds give CM, and one M is prepended, giving MCMXCIV.
    int resto = num % 1000;
    for (int casa = 0; casa < 3; ++casa) {
        const int d = resto % 10;
        resto /= 10;
        QString s;
        switch (d) {
        case 1: case 2: case 3: s = QString(d, um.at(casa)); break;
        case 4: s = QString(um.at(casa)) + cinco.at(casa); break;
        case 5: s = cinco.at(casa); break;
        case 6: case 7: case 8: s = QString(cinco.at(casa)) + QString(d - 5, um.at(casa)); break;
        case 9: s = QString(um.at(casa)) + um.at(casa + 1); break;
        default: break;
        }
        r.prepend(s);
    }
    return QString(num / 1000, QLatin1Char('M')) + r;
}

bool StrToBoolean(const QString& s)
{
    // Matching is in ASCII upper case, so "yes" and "Yes" are both true. Anything else, empty text
    // included, is false.
    const QString u = platform::script::asciiUpper(s);
    for (const char* v : {"TRUE", "T", "YES", "Y", "ON", "O", "1"})
        if (u == QLatin1String(v))
            return true;
    return false;
}

QString AbreviaNome(const QString& Nome)
{
    const QString t = trimmed(Nome);
    // Splits on single blanks after trimming. A text of two words or fewer comes back trimmed and
    // unchanged.
    const QStringList palavras = (t + QLatin1Char(' ')).split(QLatin1Char(' '));
    // the added blank gives one empty piece at the end, which is no word
    QStringList p = palavras.mid(0, palavras.size() - 1);
    if (p.size() <= 2)
        return t;
    // Only middle words longer than three characters become an initial and a dot; the first and
    // last words stay whole. "Aaaa Bbbb cc Dddd Eeee" gives "Aaaa B. cc D. Eeee".
    for (int i = 1; i < p.size() - 1; ++i)
        if (p.at(i).size() > 3)
            p[i] = p.at(i).left(1) + QLatin1Char('.');
    QString r;
    for (const QString& s : p)
        r += trimmed(s) + QLatin1Char(' ');
    return trimmed(r);
}

QString DifHora(const QString& Inicio, const QString& Fim)
{
    double ini = 0, fim = 0;
    if (!fmt::parseTime(Inicio, &ini))
        erroConversao(Inicio, "uma hora");
    if (!fmt::parseTime(Fim, &fim))
        erroConversao(Fim, "uma hora");
    double r;
    // Which time is later is decided by comparing the texts, not the parsed times. When the start
    // text sorts after the end, the end is added to the span from the start to 23:59:59, so 23:00
    // to 01:00 gives 01:59:59.
    if (QString::compare(Inicio, Fim) > 0) {
        const double ultimo = (23 * 3600 + 59 * 60 + 59) / 86400.0;
        r = fim + (ultimo - ini);
    } else
        r = fim - ini;
    return fmt::time(r);
}

QString DifDias(double DataVenc, double DataAtual)
{
    // Works on day numbers. A current date before the due date gives "erro"; otherwise the
    // difference is returned, fractions included.
    if (DataAtual < DataVenc)
        return QStringLiteral("erro");
    return fmt::general(DataAtual - DataVenc);
}

// The date's month picks the name from kMeses.
QString NomedoMes(double dData) { return w(kMeses[dataDe(dData).month() - 1]); }

QString IdadeN(double Nascimento)
{
    const QDate n = dataDe(Nascimento);
    const QDate h = hoje();
    int anos = h.year() - n.year();
    int meses = h.month() - n.month();
    int dias = h.day() - n.day();
    // Borrows like written subtraction. A negative month count takes a year, and a negative day
    // count takes the length of the month before today's month. Born 20 March, today 10 May: days
    // 10 - 20 + 30 = 20, months 2 - 1 = 1.
    if (meses < 0) {
        --anos;
        meses += 12;
    }
    if (dias < 0) {
        const int anterior = h.month() == 1 ? 12 : h.month() - 1;
        dias += diasDoMes(anterior, h.year());
        --meses;
        if (meses < 0) {
            --anos;
            meses += 12;
        }
    }
    return QStringLiteral("%1 Anos %2 Meses %3 Dias").arg(anos).arg(meses).arg(dias);
}

double ProximoDiaUtil(double dData)
{
    // Saturday moves two days and Sunday one, both to Monday. Weekdays come back unchanged, and
    // the time of day is kept either way.
    const int semana = dataDe(dData).dayOfWeek(); // 1 Monday .. 7 Sunday
    if (semana == 6)
        return dData + 2;
    if (semana == 7)
        return dData + 1;
    return dData;
}

QString Replicate(const QString& Caracter, int Quant)
{
    // A count of zero or less gives an empty string. Otherwise the size checked is the text length
    // times the count.
    if (Quant <= 0)
        return QString();
    checarTamanho(qint64(Caracter.size()) * Quant);
    return Caracter.repeated(Quant);
}

QString DataExtenso(double Data)
{
    const QDate d = dataDe(Data);
    return w(kDiasSemana[d.dayOfWeek() % 7]) + QStringLiteral(", ") + QString::number(d.day()) +
           QStringLiteral(" de ") + w(kMeses[d.month() - 1]) + QStringLiteral(" de ") + QString::number(d.year());
}

int IdadeAtual(double Nasc)
{
    dataDe(Nasc); // refuses a day number that is no date
    // Elapsed days are divided by 365.6 and rounded to hundredths; the whole part is the age. The
    // hundredths turn back into months of 30.47 days, and 12 months add a year: 4,010 days gives
    // 10.97, and 97 hundredths round to 12 months, so the result is 11.
    const double dias = Value::daysFromDate(hoje()) - Nasc;
    const double t = std::round(dias / 365.6 * 100) / 100;
    const int anos = int(std::trunc(t));
    const double a = std::fabs(t);
    const int h = int(std::llround((a - std::trunc(a)) * 100)) % 100;
    const int m = int(std::llround(h * 365.6 / 100 / 30.47));
    return m == 12 ? anos + 1 : anos;
}

double roundx(double dValIni, int iCasas)
{
    const double p = std::pow(10.0, iCasas);
    // Rounds half away from zero: 1.25 to one place gives 12.5 + 0.5 = 13, so 1.3, and -1.25 gives
    // -1.3.
    const double t = dValIni >= 0 ? dValIni * p + 0.5 : dValIni * p - 0.5;
    return std::trunc(t) / p;
}

QString Preenche(const QString& X, const QString& Y, int Z)
{
    if (Z <= 0)
        return QString();
    // Starts from X and fills it with copies of Y up to Z characters. A Z below X's length only
    // cuts X, and an empty Y leaves X as it is. ("AB", "-", 5) gives "AB---".
    QString r = X;
    if (Z >= X.size() && !Y.isEmpty()) {
        checarTamanho(Z);
        r += Y.repeated((Z - X.size()) / Y.size() + 1);
    }
    return r.left(Z);
}

int idade(const QString& Nascimento, const QString& DataAtual)
{
    double n = 0, a = 0;
    if (!fmt::parseDate(Nascimento, &n))
        erroConversao(Nascimento, "uma data");
    if (!fmt::parseDate(DataAtual, &a))
        erroConversao(DataAtual, "uma data");
    // Only the years are subtracted; month and day play no part.
    return dataDe(a).year() - dataDe(n).year();
}

bool ExisteArquivo(const QString& FileName)
{
    QString path = FileName;
    // Backslashes become slashes before the check. Only a regular file counts, not a folder.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString CaminhoAplicacao()
{
    // Creates the folder before returning its path.
    criarPastaConfig();
    return pastaConfig();
}

QString ArquivoDatas() { return pastaConfig() + QStringLiteral("/Datas.Ini"); }

QString LerData(const QString& Section)
{
    criarPastaConfig();
    const ArquivoIni ini(ArquivoDatas());
    const QDateTime agora = platform::currentDateTime();
    const QChar sep = fmt::dateSeparator();
    // The default dates use the platform's date separator.
    const QString padrao = QStringLiteral("dd") + sep + QStringLiteral("MM") + sep + QStringLiteral("yyyy");
    QString data1, data2;
    // A missing key falls back to a default: Data1 is thirty days before today and Data2 is today.
    // The result is "Data1;Data2".
    if (!ini.readString(Section, QStringLiteral("Data1"), &data1))
        data1 = agora.date().addDays(-30).toString(padrao);
    if (!ini.readString(Section, QStringLiteral("Data2"), &data2))
        data2 = agora.date().toString(padrao);
    return data1 + QLatin1Char(';') + data2;
}

QString SalvarData(const QString& Section, double Data1, double Data2)
{
    criarPastaConfig();
    ArquivoIni ini(ArquivoDatas());
    // Each date is stored as fmt::dateTime text, and the function always returns an empty string.
    ini.writeString(Section, QStringLiteral("Data1"), fmt::dateTime(Data1));
    ini.writeString(Section, QStringLiteral("Data2"), fmt::dateTime(Data2));
    return QString();
}

QString GetCodigoEmpresa() { return CodigoFilial; }
QString GetCodigoUsuario() { return CodigoUsuario; }

QString QuotedStr2(const QString& S)
{
    QString r = S;
    // Inner single quotes are doubled before the whole text is wrapped: d'a gives 'd''a'.
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

QString PadR(const QString& Text, int Tam)
{
    if (Tam <= 0)
        return QString();
    checarTamanho(Tam);
    // Pads with blanks on the right or cuts to exactly Tam characters. Zero or less gives an empty
    // string.
    return Text.leftJustified(Tam, QLatin1Char(' '), true);
}

QString PadL(const QString& Text, int Tam)
{
    if (Tam <= 0)
        return QString();
    checarTamanho(Tam);
    QString r = Text;
    // Pads with blanks on the left; a longer text keeps its first Tam characters.
    if (r.size() < Tam)
        r.prepend(QString(Tam - r.size(), QLatin1Char(' ')));
    return r.left(Tam);
}

QString LeftCaracter(const QString& Text, const QString& Caracter, int Tam)
{
    const QString t = trimmed(Text);
    // An empty trimmed text, or a count of zero or less, returns the trimmed text. Otherwise
    // Caracter is prepended Tam times rather than padded to a length: ("5", "0", 3) gives "0005".
    if (t.isEmpty())
        return t;
    if (Tam <= 0)
        return t;
    checarTamanho(qint64(Caracter.size()) * Tam + t.size());
    return Caracter.repeated(Tam) + t;
}

QString LeftZero(const QString& Text, quint16 Tam, const QString& RetQdoVazio)
{
    QString t = trimmed(Text);
    const int tam = Tam;
    if (!t.isEmpty()) {
        // Leading zeros are dropped only while the text is longer than Tam; zeros then fill up to
        // Tam. "00123" with 4 gives "0123", and "7" with 3 gives "007".
        while (t.size() > tam && t.startsWith(QLatin1Char('0')))
            t.remove(0, 1);
        if (t.size() < tam)
            t.prepend(QString(tam - t.size(), QLatin1Char('0')));
    } else {
        if (RetQdoVazio.isEmpty())
            return QString();
        // as many copies as prepending one at a time until the length is reached
        t = RetQdoVazio.repeated((tam + RetQdoVazio.size() - 1) / RetQdoVazio.size());
    }
    // Everything is cut to Tam characters. With empty text, "ab" and 5 gives three copies cut to
    // "ababa".
    return t.left(tam);
}

int Perform(quint32, int, int)
{
    // Window messages have no receiver here: the call is accepted and answers 0.
    return 0;
}

QString TrocaVirgulaPorPonto(const QString& Valor, const QString& De, const QString& Para)
{
    // A text of exactly one blank gives an empty string. Only a one-character De is replaced, each
    // time by the whole Para text: ("1,5", ",", ".") gives "1.5".
    if (Valor == QLatin1String(" "))
        return QString();
    QString r;
    r.reserve(Valor.size());
    for (QChar c : Valor) {
        if (De.size() == 1 && c == De.at(0))
            r += Para;
        else
            r += c;
    }
    return r;
}

} // namespace FuncoesRelatorio

// ---------------------------------------------------------------------------------------
// Module

TFuncoesRelatorio::TFuncoesRelatorio(platform::script::Scope& script) : FunctionModule(script)
{
    // One handler serves every entry and captures this, so no registration may outlive the module.
    auto handler = [this](const QString& name, const Arguments& params) { return CallMethod(name, params); };
    for (int i = 0; i < fTotal; ++i)
        script.addFunction(declaracao(i), handler, CategoriaFuncoesEspeciais, descricao(i));
}

Value TFuncoesRelatorio::CallMethod(const QString& MethodName, const Arguments& Params)
{
    using namespace FuncoesRelatorio;
    // The engine passes the name already upper-cased: look it up as it is first.
    auto it = nomes().constFind(MethodName);
    // An unknown name returns an empty Value instead of throwing.
    if (it == nomes().constEnd())
        it = nomes().constFind(platform::script::asciiUpper(MethodName));
    if (it == nomes().constEnd())
        return Value();
    // Arguments are read by position, in the order the declarations list them. Each conversion
    // happens only when its lambda is called.
    auto texto = [&](int i) { return Params[i].toText(); };
    auto real = [&](int i) { return Params[i].toReal(); };
    auto inteiro = [&](int i) { return Params[i].toInteger(); };

    switch (Funcao(it.value())) {
    case fExtenso:
        // A null number gives an empty string instead of a conversion.
        if (Params[0].isNull())
            return Value(QString());
        return Value(Extenso(real(0)));
    case fDivide: {
        // X is converted before Y is checked, so a bad X still fails even when Y is null.
        const double x = real(0);
        if (Params[1].isNull())
            return Value(0.0);
        return Value(Divide(x, real(1)));
    }
    // Returns the argument itself, whatever its type.
    case fNz: return Params[0].isNull() ? Params[1] : Params[0];
    case fCeil: return Value(Ceil(real(0)));
    case fPriMaiuscula:
        if (Params[0].isNull())
            return Value(QString());
        return Value(PriMaiuscula(texto(0)));
    case fFormatarCurr: {
        const QString f = texto(0);
        // toCurrencyScaled gives the integer scaled by 10000 that FormatarCurr expects.
        return Value(FormatarCurr(f, Params[1].toCurrencyScaled()));
    }
    case fFormataCPF: return Value(FormataCPF(texto(0)));
    case fFormataCGC: return Value(FormataCGC(texto(0)));
    case fSobrenome: return Value(Sobrenome(texto(0)));
    case fRemoveAcentos: return Value(RemoveAcentos(texto(0)));
    case fPrimeiroNome: return Value(PrimeiroNome(texto(0)));
    case fRomanNum: return Value(RomanNum(inteiro(0)));
    case fStrToBoolean: return Value(StrToBoolean(texto(0)));
    case fAbreviaNome: return Value(AbreviaNome(texto(0)));
    case fDifHora: {
        const QString a = texto(0), b = texto(1);
        return Value(DifHora(a, b));
    }
    case fDifDias: {
        const double a = real(0), b = real(1);
        return Value(DifDias(a, b));
    }
    case fNomedoMes: return Value(NomedoMes(real(0)));
    case fIdadeN: return Value(IdadeN(real(0)));
    // Returned as a date-time value rather than a plain number.
    case fProximoDiaUtil: return Value::fromDateTime(ProximoDiaUtil(real(0)));
    case fReplicate: {
        const QString c = texto(0);
        return Value(Replicate(c, inteiro(1)));
    }
    case fDataExtenso: return Value(DataExtenso(real(0)));
    case fIdadeAtual: return Value(IdadeAtual(real(0)));
    case froundx: {
        const double v = real(0);
        return Value(roundx(v, inteiro(1)));
    }
    case fPreenche: {
        const QString x = texto(0), y = texto(1);
        return Value(Preenche(x, y, inteiro(2)));
    }
    case fidade: {
        const QString a = texto(0), b = texto(1);
        return Value(idade(a, b));
    }
    case fExisteArquivo: return Value(ExisteArquivo(texto(0)));
    case fCaminhoAplicacao: return Value(CaminhoAplicacao());
    case fLerData: return Value(LerData(texto(0)));
    case fSalvarData: {
        const QString s = texto(0);
        const double d1 = real(1), d2 = real(2);
        return Value(SalvarData(s, d1, d2));
    }
    case fGetCodigoEmpresa: return Value(GetCodigoEmpresa());
    case fGetCodigoUsuario: return Value(GetCodigoUsuario());
    case fQuotedStr2: return Value(QuotedStr2(texto(0)));
    case fPadR: {
        const QString t = texto(0);
        return Value(PadR(t, inteiro(1)));
    }
    case fPadL: {
        const QString t = texto(0);
        return Value(PadL(t, inteiro(1)));
    }
    case fLeftCaracter: {
        const QString t = texto(0), c = texto(1);
        return Value(LeftCaracter(t, c, inteiro(2)));
    }
    case fLeftZero: {
        const QString t = texto(0);
        // Only the low 16 bits of the size are kept, so 65541 becomes 5.
        const quint16 tam = quint16(quint32(inteiro(1)) & 0xFFFF);
        return Value(LeftZero(t, tam, texto(2)));
    }
    case fPerform: {
        // Only the low 32 bits of the message number are kept.
        const quint32 msg = quint32(quint64(Params[0].toInt64()) & 0xFFFFFFFFu);
        const int wp = inteiro(1), lp = inteiro(2);
        return Value(Perform(msg, wp, lp));
    }
    case fTrocaVirgulaPorPonto: {
        const QString v = texto(0), de = texto(1), para = texto(2);
        return Value(TrocaVirgulaPorPonto(v, de, para));
    }
    // fTotal is only the count, and reaching it falls through to an empty Value.
    case fTotal: break;
    }
    return Value();
}

// Registers this module class with the script engine.
void RegistrarFuncoesRelatorio() { platform::script::addModuleClass<TFuncoesRelatorio>(); }
