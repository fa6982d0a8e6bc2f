#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace lumarel {

struct ObjectReference;

// One value as scripts exchange it with the program: text, numbers, booleans, lists, records, missing
// value, files, dates, enumerations and references to the program's objects. References stay as they
// were written (by index, name, id, …): commands branch on that.
struct ScriptValue
{
    enum class Type
    {
        missing,
        text,
        integer,
        real,
        boolean,
        list,
        record,
        file,
        date,
        enumeration,
        reference,
    };

    Type type = Type::missing;
    QString text; // text, file (an absolute path), enumeration
    qint64 integer = 0;
    double real = 0;
    bool boolean = false;
    QDateTime date;
    QList<ScriptValue> list;
    QList<QPair<QString, ScriptValue>> record; // in the order sent
    std::shared_ptr<const ObjectReference> reference;

    static ScriptValue missingValue() { return {}; }
    static ScriptValue fromText(const QString& text);
    static ScriptValue fromInteger(qint64 value);
    static ScriptValue fromReal(double value);
    static ScriptValue fromBoolean(bool value);
    static ScriptValue fromList(QList<ScriptValue> values);
    static ScriptValue fromReference(ObjectReference reference);

    bool isMissing() const { return type == Type::missing; }
    bool isText() const { return type == Type::text; }
    bool isReference() const { return type == Type::reference; }
    // The record field with that key; null when there is none.
    const ScriptValue* field(const QString& key) const;

    bool operator==(const ScriptValue& other) const;
};

// A reference to an object of the program, as written: `form` says how the object is picked out of
// `key` (an element or property name) of the container, which is the application when absent.
struct ObjectReference
{
    enum class Form
    {
        application, // the program itself
        property, // the property `key` of the container
        index, // element `data` (an integer: 1 is the first, -1 the last) of `key`
        name, // the elements of `key` named `data`
        id, // the elements of `key` whose unique id is `data`
        every, // every element of `key`
        range, // elements of `key` from data's first to its second entry (a list of two)
        relative, // the element of `key` before or after (data: "before"/"after") the container
        filter, // the elements of `key` that pass the test `data` (see ScriptObjectModel::passesFilter)
    };

    Form form = Form::application;
    QString key;
    ScriptValue data;
    std::shared_ptr<const ObjectReference> container; // null: the application

    static ObjectReference application() { return {}; }
    static ObjectReference make(
        Form form, QString key, ScriptValue data, std::shared_ptr<const ObjectReference> container = {});

    bool isApplication() const { return form == Form::application; }
    // The container is the application (absent or written as one).
    bool isInApplication() const { return !container || container->isApplication(); }
    // Names any number of elements (every, range, filter) rather than one.
    bool namesMany() const { return form == Form::every || form == Form::range || form == Form::filter; }

    bool operator==(const ObjectReference& other) const;
};

} // namespace lumarel
