#pragma once
// Option sets: settings read and changed by number instead of by key name. TOptions owns one ini
// tree; TSubOptions is a group over the tree of the option set that made it. A concrete class
// serves the indexes it knows and passes every other index to the base accessor, which raises
// EOptions naming the actual class, the accessor and the index.

#include "Common/IniTrees.h"
#include "platform/Persistent.h"

#include <memory>

WLX_EXCEPTION(EOptions, Exception);

// The indexed accessors of option sets and option groups. Every index reaching these base
// accessors is one the actual class does not serve: getters raise "invalid index", setters
// "No implements index", with the index as the detail line.
class TOptionAccessors : public TPersistent {
public:
    WLX_CLASSNAME(TOptionAccessors)
    virtual bool GetBoolean(int Index);
    virtual double GetFloat(int Index);
    virtual int32_t GetInteger(int Index);
    virtual QString GetString(int Index);
    virtual void SetBoolean(int Index, bool Value);
    virtual void SetFloat(int Index, double Value);
    virtual void SetInteger(int Index, int32_t Value);
    virtual void SetString(int Index, const QString& Value);
};

class TOptions : public TOptionAccessors {
public:
    WLX_CLASSNAME(TOptions)
    TOptions();
    ~TOptions() override;
    TOptions(const TOptions&) = delete;
    TOptions& operator=(const TOptions&) = delete;

    TIniTree* Tree() const { return FTree.get(); }

    // Copies Source's tree (a deep copy); a Source that is no option set raises Exception
    // "Source must be TOption." and nothing is copied.
    virtual void AssignOptions(TPersistent* Source);
    // A missing file is no error: the declared defaults stay.
    virtual void LoadFromFile(const QString& FileName);
    // Creates the missing folders of FileName first.
    virtual void SaveToFile(const QString& FileName);

private:
    std::unique_ptr<TIniTree> FTree;
};

class TSubOptions : public TOptionAccessors {
public:
    WLX_CLASSNAME(TSubOptions)
    // Tree belongs to the option set; a concrete group opens its sections and declares its keys
    // with their defaults in its constructor.
    explicit TSubOptions(TIniTree* Tree) : FTree(Tree) {}

    TIniTree* Tree() const { return FTree; }

    // The group's values live in the shared tree, which the option set copies as a whole.
    void Assign(TPersistent* Source) override {}

    // Side files of the group in Dir, the folder of the options file (ending with "/").
    virtual void LoadFromFile(const QString& Dir) {}
    virtual void SaveToFile(const QString& Dir) {}

private:
    TIniTree* FTree;
};
