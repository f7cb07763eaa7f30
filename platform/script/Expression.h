#pragma once
#include "platform/script/Value.h"

#include <memory>

namespace platform::script {

class EvaluationContext;
class Scope;

namespace detail {
struct Node;
struct Compiled;
} // namespace detail

// A part of a compiled expression (an argument of a call), kept unevaluated so that
// the caller can evaluate it later, for example once per data row for an aggregate.
// Valid while the expression it belongs to (or a copy of it) lives.
class Subexpression {
public:
    Subexpression() = default;
    Value evaluate(EvaluationContext& context) const;
    QString text() const;  // source text of this part
    int position() const;  // 1-based position in the expression
    bool isValid() const { return m_node != nullptr; }

private:
    friend struct detail::Compiled;
    friend class ArgumentExpressions;
    Subexpression(const detail::Node* node, const detail::Compiled* owner) : m_node(node), m_owner(owner) {}
    const detail::Node* m_node = nullptr;
    const detail::Compiled* m_owner = nullptr;
};

// The unevaluated arguments of a call that the context takes over.
class ArgumentExpressions {
public:
    int size() const;
    Subexpression at(int i) const;

private:
    friend struct detail::Compiled;
    ArgumentExpressions(const detail::Node* call, const detail::Compiled* owner) : m_call(call), m_owner(owner) {}
    const detail::Node* m_call;
    const detail::Compiled* m_owner;
};

// What an expression reads from its surroundings. The report engine implements it.
// Binding happens once, at compile time, and returns a slot number (>= 0) or -1 when
// the name is unknown (a compile error). A binding may also throw ScriptError (or
// platform::Exception) with its own reason; the compile error then carries that reason
// with the expression and position. Evaluation reads by slot.
class EvaluationContext {
public:
    virtual ~EvaluationContext() = default;

    // <DataSet."Field"> (also DataSet."Field" and <DataSet.Field>).
    virtual int bindField(const QString& dataSet, const QString& field);
    // <Variable> and bare names that are not functions of the scope (Page#, Date, ...).
    virtual int bindVariable(const QString& name);
    // A call of a function the scope does not know (aggregates such as SUM). `upperName`
    // is in ASCII upper case; the arguments are not evaluated.
    virtual int bindFunction(const QString& upperName, const ArgumentExpressions& args);

    virtual Value field(int slot);
    virtual Value variable(int slot);
    virtual Value callFunction(int slot, const ArgumentExpressions& args);
};

// An expression parsed once into a tree, evaluated many times. Cheap to copy (shared).
// Evaluation errors come as ScriptError naming the expression and the position.
class Expression {
public:
    Expression() = default;
    bool isEmpty() const { return !m_d; }
    QString text() const;
    // True when the whole expression is a constant (no references, no calls).
    bool isConstant() const;

    Value evaluate(EvaluationContext& context) const;
    Value evaluate() const; // with a context that knows no references

private:
    friend class Scope;
    explicit Expression(std::shared_ptr<const detail::Compiled> d) : m_d(std::move(d)) {}
    std::shared_ptr<const detail::Compiled> m_d;
};

} // namespace platform::script
