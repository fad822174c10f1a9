#pragma once
// What the window tests share: a throw-away settings folder (the registry file
// lives under $XDG_CONFIG_HOME), the message boxes recorded instead of shown,
// and the main window started as the program starts it, from build/bin.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "common/application.h"
#include "common/messages.h"
#include "main/mainform.h"
#include "message_recorder.h"
#include "settings/registry.h"
#include "settings/settings.h"

namespace kl::test {

/// Points the registry at a fresh folder and records the message boxes.
class SettingsFolder {
public:
  SettingsFolder() {
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    SetMessageHook(&RecordMessage);
  }
  QString Path() const { return dir_.path(); }
  /// The folder that holds the registry file.
  QString KeyFolder() const { return dir_.path() + QStringLiteral("/KirjainLaari"); }

  static void Store(const Settings& settings) {
    auto registry = CreateUserRegistry();
    QVERIFY(!SaveSettings(settings, *registry).has_value());
  }
  static Settings Stored() {
    Settings settings;
    auto registry = CreateUserRegistry();
    LoadSettings(settings, *registry);
    return settings;
  }
  static std::string StoredText(const std::string& name) {
    auto registry = CreateUserRegistry();
    registry->OpenKey(kSettingsKey, true);
    std::string text = registry->ReadString(name).value_or("<not text>");
    registry->CloseKey();
    return text;
  }

private:
  QTemporaryDir dir_;
};

/// Starts the main window as the program does.
inline std::unique_ptr<TMainForm> StartProgram() {
  auto form = std::make_unique<TMainForm>(CreateUserRegistry(), ProgramFolder());
  form->show();
  form->CreateFormAbout();
  return form;
}

template <typename T>
T* Child(QObject* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (!child) qWarning("no child %s", name);
  return child;
}

/// Runs `step` every few milliseconds from the window's own event processing
/// (that is, inside a run's pumps) until it returns true.
inline void WhileRunning(std::function<bool()> step) {
  auto* timer = new QTimer;
  timer->setInterval(0);  // at every processing of the events
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
    if (step()) timer->deleteLater();
  });
  timer->start();
}

}  // namespace kl::test
