#pragma once
// The naming save dialog's rules: a preset name becomes Folder + name + Extension. The name is
// trimmed of characters below 33 at both ends; a name that is empty then, or that could leave
// Folder ("/", "\", "..", control characters), is refused with a message.

#include <QString>

// The trimmed name, or an empty text with Message set when the name is refused.
QString CheckPresetName(const QString& Name, QString& Message);
// Folder (with trailing separator) + Name + Extension (with its dot).
QString PresetFileName(const QString& Folder, const QString& Name, const QString& Extension);
// The questions of OK for an existing file.
QString ReadOnlyPresetMessage(const QString& Name);
QString ReplacePresetMessage(const QString& Name);
