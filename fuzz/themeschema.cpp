// Theme schemas and the theme files read against them: the input is split at its first NUL
// byte into a schema and a theme file; the schema is loaded into a value tree, the theme file is
// read into it and the tree is saved again; every group and value must be found by its own
// name, and the saved text must load again.
#include "Common/IniTrees.h"
#include "platform/Classes.h"
#include "themes/ThemeValueTree.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes = FuzzBytes(Data, Size);
    const int Split = Bytes.indexOf('\0');
    const QByteArray SchemaText = Split < 0 ? Bytes : Bytes.left(Split);
    const QByteArray ThemeText = Split < 0 ? QByteArray() : Bytes.mid(Split + 1);
    FuzzRun([&] {
        auto Tree = TCustomTree::New<TThemeValueTree>();
        Tree->OnLoadOutline = [](TThemeValueTree*, TIniNode* Outline, TWideStringList* Groups) {
            (void)Outline->ChildCount();
            (void)Groups->Count();
        };
        TMemoryStream Schema(SchemaText);
        Tree->LoadFromStream(&Schema);
        TMemoryStream Theme(ThemeText);
        Tree->LoadThemeFromStream(&Theme);
        for (int G = 0; G < Tree->GroupCount(); ++G) {
            int Index = -1;
            if (!Tree->FindGroup(Tree->Group(G)->Title, Index) || Index != G)
                FuzzFault("a group is not found by its own title");
            TThemeValueGroupNode* Group = Tree->Group(G);
            for (int I = 0; I < Group->ValueCount(); ++I) {
                TThemeValueNode* V = nullptr;
                if (!Group->FindValue(Group->GetValue(I)->Key, V) || V != Group->GetValue(I))
                    FuzzFault("a value is not found by its own key");
            }
        }
        TMemoryStream Saved;
        Tree->SaveToStream(&Saved);
        Saved.SetPosition(0);
        auto Again = TCustomTree::New<TIniTree>();
        Again->LoadFromStream(&Saved);
    });
    return 0;
}
