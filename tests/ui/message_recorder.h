#pragma once
// What the window tests share: the message boxes recorded instead of shown,
// and whole files read and written.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

#include "common/messages.h"

namespace kl::test {

/// Every box since the last clear(), in order.
inline std::vector<MessageRecord>& Messages() {
  static std::vector<MessageRecord> messages;
  return messages;
}

/// The hook for SetMessageHook.
inline void RecordMessage(const MessageRecord& record) {
  Messages().push_back(record);
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace kl::test
