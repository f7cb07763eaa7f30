#pragma once
#include "platform/script/Declaration.h"
#include "platform/script/Expression.h"
#include "platform/script/Value.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace platform::script {

class Scope;

// The actual values of a call, in the order of the declaration (defaults filled in).
class Arguments {
public:
    Arguments(const Value* values, int count) : m_values(values), m_count(count) {}
    int size() const { return m_count; }
    const Value& operator[](int i) const { return m_values[i]; }
    const Value* begin() const { return m_values; }
    const Value* end() const { return m_values + m_count; }

private:
    const Value* m_values;
    int m_count;
};

// Answers a call: receives the declared name in ASCII upper case and the values.
using FunctionHandler = std::function<Value(const QString& upperName, const Arguments& args)>;

// A registered function.
struct Function {
    Declaration declaration;
    FunctionHandler handler;
    QString category;
    QString description;
};

// Base of a function module: one instance per scope, created when the scope is
// prepared; its constructor registers its functions with scope().addFunction(...).
class FunctionModule {
public:
    explicit FunctionModule(Scope& scope) : m_scope(scope) {}
    virtual ~FunctionModule() = default;
    Scope& scope() const { return m_scope; }

private:
    Scope& m_scope;
};

// The global list of function-module classes.
using ModuleFactory = std::unique_ptr<FunctionModule> (*)(Scope& scope);
// Appends a class to the list; the same factory is listed once.
void addModuleClass(ModuleFactory factory);
void removeModuleClass(ModuleFactory factory);
template <class M>
std::unique_ptr<FunctionModule> createModule(Scope& scope)
{
    return std::make_unique<M>(scope);
}
template <class M>
void addModuleClass() { addModuleClass(&createModule<M>); }
template <class M>
void removeModuleClass() { removeModuleClass(&createModule<M>); }
int moduleClassCount();

// A script scope: the functions known to the scripts of one report (or the designer).
// Creating it instantiates every listed module class. Compiled expressions point into
// the scope's functions: the scope must outlive them.
class Scope {
public:
    explicit Scope(bool withModules = true);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Registers a function; throws ScriptError when the declaration cannot be read.
    // A later function of the same name takes the name over.
    const Function& addFunction(const QString& declaration, FunctionHandler handler, const QString& category,
                                const QString& description);

    // Case-blind (ASCII) lookup; nullptr when unknown.
    const Function* find(const QString& name) const;
    // Every function in registration order (the designer's listing).
    std::vector<const Function*> functions() const;
    // Categories in order of first registration, and the functions of one.
    QStringList categories() const;
    std::vector<const Function*> functionsOf(const QString& category) const;

    // Parses an expression once. `binder` is asked to bind field, variable and unknown
    // function references to slots (it may be nullptr: references are then errors).
    // Throws ScriptError naming the expression and the position.
    Expression compile(const QString& text, EvaluationContext* binder = nullptr) const;

    // Calls a function by name with the argument-count check of compiled calls.
    Value call(const QString& name, const QVector<Value>& args) const;

    // Checks a call's argument count against the declaration; throws ScriptError.
    static void checkArgumentCount(const Function& f, int count);

    int moduleCount() const { return int(m_modules.size()); }

private:
    std::vector<std::unique_ptr<Function>> m_functions;
    QHash<QString, const Function*> m_byName;
    std::vector<std::unique_ptr<FunctionModule>> m_modules;
};

} // namespace platform::script
