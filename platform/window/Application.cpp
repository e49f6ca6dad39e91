/*
 * Carries user actions from Qt to the program's handlers and brings their exceptions back to one
 * place. DispatchEvent runs a handler and catches whatever escapes, Report passes it to the global
 * Application, or to the log while there is none, and HandleException gives it to OnException or
 * else shows a message box. The application object also owns the adopted forms and runs Qt's event
 * loop.
 */
#include "Forms.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QMessageBox>

TApplication* Application = nullptr;

namespace {
// Restores the pointer on every way out of a handler.
class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

void Report(TObject* sender, const Exception& error) {
    if (Application != nullptr)
        Application->HandleException(sender, error);
    else
        qCritical("%s", error.what());
}
} // namespace

void Platform::DispatchEvent(const TNotifyEvent& event, TObject* sender) {
    if (!event)
        return;
    // Nothing may unwind into Qt's own frames.
    try {
        // Declared inside the try block, so unwinding restores the pointer before a catch block
        // runs and a message box appears with the normal one.
        TBusyCursor busy;
        event(sender);
    } catch (const Exception& error) {
        Report(sender, error);
    } catch (const std::exception& error) {
        Report(sender, Exception(error.what()));
    } catch (...) {
        Report(sender, Exception(""));
    }
}

TApplication::TApplication(const std::string& programPath) : ProgramName(programPath) {
    // An existing Qt application is used as it is and not owned. Otherwise one is made here; it
    // keeps references to the count and the argument array, so neither may be a local.
    if (QCoreApplication::instance() == nullptr) {
        Arguments = {ProgramName.data(), nullptr};
        OwnedApplication = std::make_unique<QApplication>(ArgumentCount, Arguments.data());
    }
    TitleValue = QFileInfo(QString::fromLocal8Bit(programPath)).completeBaseName();
    Application = this;
}

TApplication::~TApplication() {
    // Forms go before Qt's application; the last one made goes first.
    while (!Forms.empty()) {
        // Runs while the form still exists; pop_back then destroys it.
        Forms.back().ClearReference();
        Forms.pop_back();
    }
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {
    // Where the form's font is missing, a sans-serif face of the same size
    // stands in for it.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Sans Serif")});
}

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> clearReference) {
    Forms.push_back({std::move(form), std::move(clearReference)});
    try {
        Forms.back().Form->ReadDescription();
    } catch (...) {
        // Undone as in the destructor, reference first, so a form whose description fails is not
        // left registered; the caller gets the exception.
        Forms.back().ClearReference();
        Forms.pop_back();
        throw;
    }
}

void TApplication::Run() {
    TForm* form = MainForm();
    if (form == nullptr)
        return;
    form->show();
    QApplication::exec();
}

void TApplication::ShowException(const Exception& error) {
    QMessageBox box(QMessageBox::Critical, TitleValue, QString::fromStdString(error.Message()),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void TApplication::HandleException(TObject* sender, const Exception& error) {
    if (OnException)
        OnException(sender, error);
    else
        ShowException(error);
}
