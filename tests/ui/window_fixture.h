#pragma once
// What the window tests share: a throw-away settings folder (the registry file
// lives under $XDG_CONFIG_HOME; on Windows the settings key of the real
// registry, deleted first), the message boxes recorded instead of shown, and
// the main window started as the program starts it, from build/bin.

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <sddl.h>
#endif
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
#ifdef _WIN32
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
#endif
    SetMessageHook(&RecordMessage);
  }
  QString Path() const {
    return dir_.path();
  }
  /// The folder that holds the registry file.
  QString KeyFolder() const {
    return dir_.path() + QStringLiteral("/KirjainLaari");
  }

  /// Makes every write to the settings fail (true), or work again (false): the
  /// folder of the registry file becomes a plain file; on Windows the key
  /// refuses new values to everyone.
  bool RefuseWrites(bool refuse) const {
#ifdef _WIN32
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, WRITE_DAC, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      return false;
    }
    // KEY_SET_VALUE | KEY_CREATE_SUB_KEY denied, or nothing.
    PSECURITY_DESCRIPTOR sd = nullptr;
    bool ok =
        ConvertStringSecurityDescriptorToSecurityDescriptorW(
            refuse ? L"D:(D;;0x6;;;WD)(A;;KA;;;WD)" : L"D:(A;;KA;;;WD)", SDDL_REVISION_1, &sd, nullptr) &&
        RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd) == ERROR_SUCCESS;
    LocalFree(sd);
    RegCloseKey(key);
    return ok;
#else
    QDir dir;
    if (!refuse)
      return QFile::remove(KeyFolder()) && dir.rename(KeyFolder() + QStringLiteral(".away"), KeyFolder());
    QFile blocker(KeyFolder());
    return dir.rename(KeyFolder(), KeyFolder() + QStringLiteral(".away")) &&
           blocker.open(QIODevice::WriteOnly);
#endif
  }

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
#ifdef _WIN32
  static constexpr const wchar_t* kKey = L"Software\\KirjainLaari";
#endif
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
