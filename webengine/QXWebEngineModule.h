#pragma once
// The engine as the program's module: each QXWebEngine request made with
// the classes of this folder. QxWebEngineEntry hands out the one instance.
#include "browser/QXWebEngine.h"

class QXWebEngineModule : public QXWebEngine {
public:
    bool Start() override;
    std::unique_ptr<QXWebPane> CreatePane(QWidget* parent, QXWebPane::Hooks hooks) override;
    QXParseService* CreateParseService(QObject* parent) override;
    QXWebWindow* CreateWebWindow(QObject* owner) override;
    bool Print(const QString& document, const QString& copyFolder, QPrinter* printer, const QString& pdfPath,
               QObject* parent, std::function<void(bool)> done) override;
};

extern "C" QXWebEngine* QxWebEngineEntry();
