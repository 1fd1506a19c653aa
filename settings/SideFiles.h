#pragma once
// Side files of the option groups: each is read from the data folder, or from the shipped
// default when the data folder has none, and written back into the data folder on every save.
// A file that exists but fails to load is logged and marked not loaded; the next save skips it,
// so its content stays as it was instead of being replaced by an empty list. An ini file of the
// data folder that loads but does not read cleanly as text is noted, and the save of its holder
// keeps it aside before it writes over it (platform/DamagedFiles.h).

#include <QSet>
#include <QString>

#include <exception>
#include <functional>

class TStream;

// The folder of the shipped read-only defaults, with trailing "/": the "default" folder beside
// the program unless set (tests point it at a folder of their own).
QString DefaultFilesDir();
void SetDefaultFilesDir(const QString& Dir);

class TSideFiles {
public:
    using TStreamAction = std::function<void(TStream* Stream)>;
    using TFileAction = std::function<void(const QString& Path)>;

    // Reads Dir + Name, else DefaultName from DefaultFilesDir() when DefaultName is not empty,
    // once, and hands its bytes to Load. True when a file was read. A failure clears nothing:
    // the holder keeps what Load left.
    bool Load(const QString& Dir, const QString& Name, const QString& DefaultName, const TStreamAction& Load);
    // Writes Dir + Name unless that file failed to load. Errors propagate.
    void Save(const QString& Dir, const QString& Name, const TFileAction& Save) const;

    bool NotLoaded(const QString& Name) const { return FNotLoaded.contains(Name); }
    void MarkNotLoaded(const QString& Name) { FNotLoaded.insert(Name); }

private:
    QSet<QString> FNotLoaded;
};

// Runs several steps that should all be tried: the first exception is kept and raised again by
// Rethrow once every step has run.
class TAllSteps {
public:
    void Run(const std::function<void()>& Step);
    void Rethrow();

private:
    std::exception_ptr FFirst;
};
