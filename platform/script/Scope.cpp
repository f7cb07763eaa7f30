/*
 * Keeps a process-wide list of module factories and, for each Scope, the registered functions with
 * an upper-case name index. A Scope built with modules calls each listed factory with itself, so
 * modules can register functions while the scope owns them. call looks a function up, checks the
 * argument count and fills in declared defaults before running its handler.
 */
#include "platform/script/Scope.h"

#include <algorithm>

namespace platform::script {

namespace {
// A function-local static is built on first use, so registration from other static initializers
// finds it ready.
std::vector<ModuleFactory>& moduleClasses()
{
    static std::vector<ModuleFactory> list;
    return list;
}
} // namespace

void addModuleClass(ModuleFactory factory)
{
    auto& list = moduleClasses();
    if (std::find(list.begin(), list.end(), factory) == list.end())
        list.push_back(factory);
}

void removeModuleClass(ModuleFactory factory)
{
    auto& list = moduleClasses();
    list.erase(std::remove(list.begin(), list.end(), factory), list.end());
}

int moduleClassCount() { return int(moduleClasses().size()); }

Scope::Scope(bool withModules)
{
    if (!withModules)
        return;
    // A copy, so a factory that changes the module list while running does not disturb the loop.
    const std::vector<ModuleFactory> list = moduleClasses();
    for (ModuleFactory f : list)
        m_modules.push_back(f(*this));
}

Scope::~Scope() = default;

const Function& Scope::addFunction(const QString& declaration, FunctionHandler handler, const QString& category,
                                   const QString& description)
{
    auto f = std::make_unique<Function>();
    f->declaration = Declaration::parse(declaration);
    f->handler = std::move(handler);
    f->category = category;
    f->description = description;
    const Function* p = f.get();
    m_functions.push_back(std::move(f));
    // insert replaces an existing entry: a later function with the same upper-case name wins
    // lookups, while the earlier one stays in functions().
    m_byName.insert(p->declaration.upperName, p);
    return *p;
}

const Function* Scope::find(const QString& name) const { return m_byName.value(asciiUpper(name), nullptr); }

std::vector<const Function*> Scope::functions() const
{
    std::vector<const Function*> out;
    out.reserve(m_functions.size());
    for (const auto& f : m_functions)
        out.push_back(f.get());
    return out;
}

QStringList Scope::categories() const
{
    QStringList out;
    for (const auto& f : m_functions)
        if (!out.contains(f->category))
            out << f->category;
    return out;
}

std::vector<const Function*> Scope::functionsOf(const QString& category) const
{
    std::vector<const Function*> out;
    for (const auto& f : m_functions)
        if (f->category == category)
            out.push_back(f.get());
    return out;
}

void Scope::checkArgumentCount(const Function& f, int count)
{
    const Declaration& d = f.declaration;
    if (count >= d.requiredCount() && count <= d.maxCount())
        return;
    // E.g. 1 required and 3 maximum reports '1 a 3'; when the counts are equal, one number is
    // reported.
    QString expected = d.requiredCount() == d.maxCount()
                           ? QString::number(d.maxCount())
                           : QStringLiteral("%1 a %2").arg(d.requiredCount()).arg(d.maxCount());
    throw ScriptError(QStringLiteral("Número de parâmetros incorreto na chamada de %1: esperados %2, informados %3")
                          .arg(d.name, expected)
                          .arg(count));
}

Value Scope::call(const QString& name, const QVector<Value>& args) const
{
    const Function* f = find(name);
    if (!f)
        throw ScriptError(QStringLiteral("Função desconhecida: %1").arg(name));
    checkArgumentCount(*f, args.size());
    QVector<Value> all = args;
    // Omitted trailing parameters take their declared defaults, so the handler always gets
    // maxCount values; e.g. 1 of 3 given adds the defaults for parameters 1 and 2.
    for (int i = args.size(); i < f->declaration.maxCount(); ++i)
        all.append(f->declaration.parameters.at(i).defaultValue);
    return f->handler(f->declaration.upperName, Arguments(all.constData(), all.size()));
}

} // namespace platform::script
