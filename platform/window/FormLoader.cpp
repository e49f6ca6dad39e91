/*
 * Builds a live form from a parsed description, finding properties and handlers by name in Qt's
 * meta-object data. TFormBuilder sets the form's own properties, then creates the controls in turn
 * and sets theirs, keeping back references to other controls. Once all controls exist it resolves
 * those references, chains the tab order and calls Loaded where a control has it. A name or value
 * the builder rejects ends the work with an Exception that gives its line; what was set by then
 * stays set.
 */
#include "FormLoader.h"

#include "Buttons.h"
#include "ExtCtrls.h"
#include "FileCtrl.h"
#include "Forms.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace Platform {

namespace {

struct TControlClass {
    const char* Name;
    QWidget* (*Create)(QWidget* parent);
};

// A constructor has no address to put in a table, so each class gets its own instance of this
// function.
template <class TControl>
QWidget* Make(QWidget* parent) {
    return new TControl(parent);
}

// The classes a form description may create.
constexpr TControlClass ControlClasses[] = {
    {"TImage", Make<TImage>},
    {"TBitBtn", Make<TBitBtn>},
    {"TDriveComboBox", Make<TDriveComboBox>},
    {"TDirectoryListBox", Make<TDirectoryListBox>},
    {"TFileListBox", Make<TFileListBox>},
};

[[noreturn]] void Fail(int line, const std::string& what) {
    throw Exception("Form description, line " + std::to_string(line) + ": " + what);
}

// Only what our classes publish: Qt's own properties of the underlying
// widgets are not part of a form description.
int FirstPublishedProperty(const QMetaObject* meta) {
    // Climbs until the next base class has a name starting with Q. A form class derived from TForm
    // thus starts at TForm's first property, since TForm's own base is QWidget.
    while (meta->superClass() != nullptr && meta->superClass()->className()[0] != 'Q')
        meta = meta->superClass();
    return meta->propertyOffset();
}

bool IsObjectPointer(const QMetaProperty& property) {
    return (property.metaType().flags() & QMetaType::PointerToQObject) != 0;
}

// Good for one Build: Controls and FixUps fill up during the run and are not emptied. The form is
// held by reference and must outlive the builder.
class TFormBuilder {
public:
    explicit TFormBuilder(TForm& form) : Form(form) {}

    void Build(const TFormObject& root) {
        // The class must be exactly the form's own; the name of a base class is refused too.
        if (root.ClassName != Form.metaObject()->className())
            Fail(root.Line, "the form is a " + std::string(Form.metaObject()->className()) +
                                ", not a " + root.ClassName);
        Form.setObjectName(QString::fromStdString(root.Name));
        // No control exists yet, so a control named by one of these properties is looked up later,
        // through FixUps.
        for (const TFormProperty& property : root.Properties)
            SetProperty(Form, root.Name, property);
        std::vector<std::pair<long long, QWidget*>> tabOrder;
        std::vector<TLoadable*> loadables;
        for (const TFormObject& child : root.Children) {
            QWidget* control = CreateControl(child);
            for (const TFormProperty& property : child.Properties) {
                // A number here means something only beside those of the other controls, so it is
                // collected and used after the loop.
                if (property.Name == "TabOrder")
                    tabOrder.emplace_back(Number(property), control);
                else if (!SetGeometry(*control, property))
                    SetProperty(*control, child.Name, property);
            }
            if (auto* loadable = dynamic_cast<TLoadable*>(control))
                loadables.push_back(loadable);
        }
        // Must follow the last CreateControl, so that a reference may name a control further down,
        // and come before Loaded, so that controls are linked when they first read.
        for (const auto& fixUp : FixUps)
            fixUp();
        // Numbers 2, 0 and 1 on controls A, B and C sort to B, C, A, and the loop then links B to
        // C and C to A. Equal numbers keep the order of the description.
        std::stable_sort(tabOrder.begin(), tabOrder.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 1; i < tabOrder.size(); ++i)
            QWidget::setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
        // Comes last because Loaded works from the finished properties: a file list reads its
        // folder here once, with its mask already set.
        for (TLoadable* loadable : loadables)
            loadable->Loaded();
    }

private:
    QWidget* CreateControl(const TFormObject& child) {
        const auto* found =
            std::find_if(std::begin(ControlClasses), std::end(ControlClasses),
                         [&](const TControlClass& c) { return child.ClassName == c.Name; });
        if (found == std::end(ControlClasses))
            Fail(child.Line, "unknown control class " + child.ClassName);
        if (Controls.contains(child.Name))
            Fail(child.Line, "a second control named " + child.Name);
        // The client area is the parent and so owns the control; a Fail further down has nothing
        // to delete.
        QWidget* control = found->Create(Form.ClientArea());
        control->setObjectName(QString::fromStdString(child.Name));
        control->show();
        Controls[child.Name] = control;
        // The form's published reference of the same name.
        const int index = Form.metaObject()->indexOfProperty(child.Name.c_str());
        if (index < 0 || !IsObjectPointer(Form.metaObject()->property(index)))
            Fail(child.Line, "the form publishes no control named " + child.Name);
        // The variant holds a plain QWidget pointer. write converts it to the property's own
        // pointer type and returns false when the control is not of that class.
        if (!Form.metaObject()->property(index).write(&Form, QVariant::fromValue(control)))
            Fail(child.Line, child.Name + " is not a " + child.ClassName);
        return control;
    }

    static long long Number(const TFormProperty& property) {
        if (property.Value.Kind != TFormValue::Integer)
            Fail(property.Line, property.Name + " takes a whole number");
        return property.Value.Number;
    }

    // Positions are relative to the client area; controls keep them when the
    // window is resized.
    static bool SetGeometry(QWidget& control, const TFormProperty& property) {
        const std::string& name = property.Name;
        if (name != "Left" && name != "Top" && name != "Width" && name != "Height")
            return false;
        const int value = static_cast<int>(Number(property));
        QRect geometry = control.geometry();
        // The move calls keep the size, where setLeft and setTop would shift one edge and change
        // it. A control 100 wide is still 100 wide after Left = 201, so the four properties may
        // come in any order.
        if (name == "Left")
            geometry.moveLeft(value);
        else if (name == "Top")
            geometry.moveTop(value);
        else if (name == "Width")
            geometry.setWidth(value);
        else
            geometry.setHeight(value);
        control.setGeometry(geometry);
        return true;
    }

    // Walks a dotted name to the object that has the last part, then writes the value there. For
    // Font.Name the loop reads the owner's Font, makes that object the target and leaves "Name" in
    // path.
    void SetProperty(QObject& owner, const std::string& ownerName, const TFormProperty& property) {
        QObject* target = &owner;
        std::string path = property.Name;
        const std::string where = ownerName + "." + property.Name;
        // Font.Name: the property Name of the object in owner's property Font.
        for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.')) {
            const std::string part = path.substr(0, dot);
            const int index = target->metaObject()->indexOfProperty(part.c_str());
            if (index < 0 || !IsObjectPointer(target->metaObject()->property(index)))
                Fail(property.Line, "no property " + where);
            target = target->metaObject()->property(index).read(target).value<QObject*>();
            if (target == nullptr)
                Fail(property.Line, "no property " + where);
            path.erase(0, dot + 1);
        }
        const int index = target->metaObject()->indexOfProperty(path.c_str());
        // indexOfProperty gives -1 for an unknown name, which is below every offset, so one
        // comparison refuses both unknown names and Qt's own properties.
        if (index < FirstPublishedProperty(target->metaObject()))
            Fail(property.Line, "no property " + where);
        const QMetaProperty meta = target->metaObject()->property(index);
        if (!meta.isWritable())
            Fail(property.Line, "no property " + where);
        // Any other kind of value for a pointer property goes on to Convert, which has no match
        // for it and fails.
        if (IsObjectPointer(meta) && property.Value.Kind == TFormValue::Identifier) {
            // Names another control, which may come later in the description.
            FixUps.push_back([this, target, meta, property, where] {
                const auto found = Controls.find(property.Value.Text);
                if (found == Controls.end())
                    Fail(property.Line, "no control named " + property.Value.Text);
                Write(*target, meta, QVariant::fromValue(found->second), property, where);
            });
            return;
        }
        Write(*target, meta, Convert(meta, property, where), property, where);
    }

    // Pairs the kind of value written with the type the property declares; a case without a match
    // breaks out to the Fail at the end. An identifier is tried as a truth value, an enumeration
    // key and a handler name, in that order.
    QVariant Convert(const QMetaProperty& meta, const TFormProperty& property,
                     const std::string& where) {
        const TFormValue& value = property.Value;
        const QMetaType type = meta.metaType();
        switch (value.Kind) {
        case TFormValue::Integer:
            // 3000000000 fits the parser's long long but not an int; it is refused here rather
            // than cut down to another number.
            if (type == QMetaType::fromType<int>() &&
                value.Number >= std::numeric_limits<int>::min() &&
                value.Number <= std::numeric_limits<int>::max())
                return QVariant(static_cast<int>(value.Number));
            break;
        case TFormValue::String:
            if (type == QMetaType::fromType<QString>())
                return QVariant(QString::fromStdString(value.Text));
            break;
        case TFormValue::Set:
            if (type == QMetaType::fromType<QStringList>()) {
                QStringList items;
                for (const std::string& item : value.Items)
                    items.push_back(QString::fromStdString(item));
                return QVariant(items);
            }
            break;
        case TFormValue::Identifier:
            if (type == QMetaType::fromType<bool>() &&
                (value.Text == "True" || value.Text == "False"))
                return QVariant(value.Text == "True");
            if (meta.isEnumType()) {
                bool known = false;
                // An unknown key gives -1, which could also be a real value, so the flag decides
                // and not the number.
                const int number = meta.enumerator().keyToValue(value.Text.c_str(), &known);
                if (known)
                    return QVariant(number);
            }
            if (type == QMetaType::fromType<TNotifyEvent>())
                return QVariant::fromValue(Handler(property));
            break;
        }
        Fail(property.Line, where + " cannot take this value");
    }

    static void Write(QObject& target, const QMetaProperty& meta, const QVariant& value,
                      const TFormProperty& property, const std::string& where) {
        if (!meta.write(&target, value))
            Fail(property.Line, where + " cannot take this value");
    }

    // The form's published slot void Name(TObject* Sender), called through
    // the form's own meta-call so that a failure unwinds only through our
    // frames to the dispatching control.
    TNotifyEvent Handler(const TFormProperty& property) {
        const QMetaObject* meta = Form.metaObject();
        // Starts at the form class's own methods, so slots inherited from TForm or QWidget cannot
        // be bound.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.name() == property.Value.Text.c_str() &&
                method.methodType() == QMetaMethod::Slot &&
                method.access() == QMetaMethod::Public && method.parameterCount() == 1 &&
                method.parameterTypeName(0) == "TObject*") {
                // The handler is called long after the builder is gone, so it captures the form's
                // address and the method's index, not this.
                TForm* form = &Form;
                return [form, i](TObject* sender) {
                    // The first place is for a return value, which a void slot does not have; the
                    // second points to the argument. The index counts inherited methods too, as
                    // qt_metacall expects.
                    void* arguments[] = {nullptr, &sender};
                    form->qt_metacall(QMetaObject::InvokeMetaMethod, i, arguments);
                };
            }
        }
        Fail(property.Line, "the form has no handler " + property.Value.Text);
    }

    TForm& Form;
    std::map<std::string, QWidget*> Controls;
    std::vector<std::function<void()>> FixUps;
};

} // namespace

void LoadForm(TForm& form, const TFormObject& description) {
    TFormBuilder(form).Build(description);
}

} // namespace Platform
