#pragma once
#include <QString>
#include <functional>

// The windows that each mode opens. Tests replace them to see the dispatch.
struct JanelasDosModos {
    std::function<void()> geradorRelatorios; // "G": report catalogue
    std::function<void()> configRelatorios;  // "T": per-screen reports
    std::function<void()> cuboDecisao;       // "C": decision cubes
    std::function<bool(const QString&)> gerarRelatorio; // "ID": unattended output with its first text
};

// The windows in use; starts with the program's own.
JanelasDosModos& JanelasModos();
// The program's own windows.
JanelasDosModos JanelasPadrao();
