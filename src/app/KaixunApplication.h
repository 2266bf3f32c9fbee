#pragma once

#include <QApplication>

namespace kx::app {

// The application object. An exception that an event handler does not
// catch (a database error, most often) ends up here: its text is shown in
// a message box and the program goes on.
class KaixunApplication : public QApplication {
    Q_OBJECT

public:
    KaixunApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an uncaught error the way the application does.
void showUncaughtError(const QString& text);

} // namespace kx::app
