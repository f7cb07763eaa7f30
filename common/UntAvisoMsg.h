#pragma once
#include <QWidget>

class QLabel;

// The stay-on-top "Aguarde..." notice: one window, created on first use, then only hidden and shown.
class TAvisoF : public QWidget {
    Q_OBJECT
public:
    explicit TAvisoF(QWidget* parent = nullptr);
    QLabel* Msg = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};

extern TAvisoF* AvisoF;
