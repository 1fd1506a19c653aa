#include "themes/uNamingSaveDialog.h"

#include "themes/ThemeValueTree.h"

QString CheckPresetName(const QString& Name, QString& Message)
{
    Message.clear();
    const QString Trimmed = TrimControls(Name);
    if (Trimmed.isEmpty()) {
        Message = QStringLiteral("名前を入力してください。");
        return QString();
    }
    bool Control = false;
    for (QChar C : Trimmed)
        Control = Control || C.unicode() < 32 || C.unicode() == 127;
    if (Control || Trimmed.contains(u'/') || Trimmed.contains(u'\\') || Trimmed.contains(QStringLiteral(".."))) {
        Message = Trimmed + QStringLiteral("は名前に使えません。");
        return QString();
    }
    return Trimmed;
}

QString PresetFileName(const QString& Folder, const QString& Name, const QString& Extension)
{
    return Folder + Name + Extension;
}

QString ReadOnlyPresetMessage(const QString& Name)
{
    return Name + QStringLiteral("は読み込み専用属性のファイルです。");
}

QString ReplacePresetMessage(const QString& Name)
{
    return Name + QStringLiteral("は存在します。置き換えますか？");
}
