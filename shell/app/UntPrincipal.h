#pragma once
#include <QStringList>

// How the start-up sequence ended.
enum class FimInicializacao {
    RotinaFinalizacao, // through the halt routine: the process ends at once
    FimNormal          // after a failed connection: the application is torn down normally
};

// The start-up sequence over the command-line parameters (without the program name):
// checks them, stores the globals, connects, dispatches the mode and halts.
// Needs a QApplication. The exit code is 0 on every path.
FimInicializacao IniciarSistema(const QStringList& parametros);

// The halt routine: frees the data module (ignoring errors) and ends the process.
// Inside IniciarSistema it unwinds back to its caller, which ends the process.
[[noreturn]] void FinalizarAplicacao();

// The program's entry: QApplication, start-up sequence, exit code 0.
int ExecutarAplicacao(int argc, char* argv[]);
