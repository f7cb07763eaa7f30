#pragma once
#include "platform/script/Value.h"

#include <QString>
#include <QVector>

namespace platform::script {

// Kind of a declared parameter or result.
enum class Kind { Variant, Text, Integer, Int64, Real, Currency, Boolean, DateTime, None };

struct Parameter {
    QString name;
    Kind kind = Kind::Variant;
    QString typeName;     // as written ("string", "TDateTime")
    bool hasDefault = false;
    Value defaultValue;
};

// A function declaration in the script's Pascal syntax, for example
// "function Divide(X, Y: Real): Real" or "function LeftZero(Const Text: string; Const Tam: word;
// Const RetQdoVazio: String = ''): string;". Parameters are separated by "," or ";"; names
// without a type take the type of the next typed name (so "A, B, C: Real" are three reals);
// every name counts, "CallMethod" and "FR_GROUP" included.
struct Declaration {
    QString text;        // as registered
    QString name;        // as written
    QString upperName;   // ASCII upper case
    QVector<Parameter> parameters;
    Kind result = Kind::None;
    QString resultTypeName;

    int requiredCount() const; // parameters before the first with a default
    int maxCount() const { return parameters.size(); }

    // Throws ScriptError naming the declaration when it cannot be read.
    static Declaration parse(const QString& text);
};

Kind kindFromTypeName(const QString& typeName);

// Upper-cases the ASCII letters a-z only.
QString asciiUpper(const QString& text);
QString asciiLower(const QString& text);

} // namespace platform::script
