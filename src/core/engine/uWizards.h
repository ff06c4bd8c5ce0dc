#pragma once

#include "core/common/uClassRegistry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTumbralFile;
class TNumberingSystem;

// New-project wizards: the registry the new-project dialog lists, and the builders that fill
// a fresh project with the keys, locks and key-lock matrix of a typical hierarchy. The
// builders are plain functions so the desktop forms, the command-line tool and the tests run
// the very same code.

// A wizard. Forms belong to the desktop program, so a wizard that asks questions runs the
// form the desktop installed for its class (see SetWizardRunner).
class TProjectWizard
{
public:
    virtual ~TProjectWizard() = default;

    // True when the wizard finished (the project holds what it built).
    virtual bool Execute() { return false; }
};

// A registered wizard class: its class name, the phrase codes of its name and description
// and a way to make one.
struct TProjectWizardClass
{
    std::string ClassName;
    std::string WizardName = "WizardName-Unknown";
    std::string WizardDescription = "WizardDescription-None";
    std::function<std::unique_ptr<TProjectWizard>()> Create;
};

// The asking part of a wizard: shows its form and builds; true when it built.
using TWizardRunner = std::function<bool()>;
// Installs (or, with an empty runner, removes) the form of a wizard class.
void SetWizardRunner(const std::string& className, TWizardRunner runner);

// Registry of wizard classes, in registration order; never emptied. The functions below forward
// to it.
TClassRegistry<TProjectWizardClass>& WizardClasses();
int RegisterWizard(const TProjectWizardClass* cls);
int WizardCount();
// Raises std::out_of_range "Wizard Index out of bounds <index>" outside the range.
const TProjectWizardClass* GetWizard(int index);
// Registers the built-in wizards in their fixed order: simple, two-level, tree, blank.
void RegisterWizards();

// --- numbering schemes as the wizards use them ---

// A new scheme of the named class; an unknown or empty name gives the one remembered in the
// setting "LastNumberingSystem", else the first registered scheme.
std::unique_ptr<TNumberingSystem> CreateWizardNumbering(const std::string& className = {});
// The class name the wizards preselect: "LastNumberingSystem" when registered, else the first.
std::string PreferredNumberingClass();
// Remembers the scheme for the next wizard ("LastNumberingSystem").
void RememberNumbering(const std::string& className);

// --- builders (into an open, new project; the simple one refuses a project with keys or locks) ---
// Each runs in one transaction with the progress window up: when it fails part-way, nothing of
// it stays (database and in-memory tables) and the error is raised again.

// Top master T, masters M0..M(masters-1), and keysPerMaster change keys under each master,
// each with its own lock opened by the change key, its master and T (three levels).
void BuildSimpleWizard(TTumbralFile& file,
                       TNumberingSystem& numbering,
                       int masters,
                       int keysPerMaster);
// Top master and changeKeys change keys, each with its own lock (two levels).
void BuildTwoLevelWizard(TTumbralFile& file, TNumberingSystem& numbering, int changeKeys);

// A node of the tree wizard's hierarchy.
struct TWizardTreeNode
{
    std::vector<TWizardTreeNode> Children;
};

// Largest depth + 1 (at most 4); 2 for a root without children.
int WizardTreeLevels(const TWizardTreeNode& root);
int WizardTreeNodeCount(const TWizardTreeNode& root);
// The key number of every node, depth first from the root (root first).
std::vector<std::string> WizardTreeNumbers(TNumberingSystem& numbering,
                                           const TWizardTreeNode& root);
// A key per node; a node without children also gets a lock of the same number, opened by its
// key and every ancestor's key.
void BuildTreeWizard(TTumbralFile& file, TNumberingSystem& numbering, const TWizardTreeNode& root);
// The tree from the child count of every node, depth first, root first ("2,3,0,0,0,0").
// Raises TTumbralException "Wizard_InvalidTree" when the list does not describe one tree of at
// most four levels with at most 1000 children per node.
TWizardTreeNode ParseWizardTree(const std::string& childCounts);

// --- starting a project ---

// The new-project dialog's start of a wizard: a new in-memory project with the preset's system
// type and settings (a valid top master key), the entry text remembered as "LastSystemType",
// then build. Returns build's result; when build returns false or raises, the project is
// closed again. Raises "Invalid Preset" when the id names no preset.
bool StartWizard(int64_t presetId,
                 const std::string& entryText,
                 const std::function<bool()>& build);

// --- numbers typed by the user ---

// The numbers a typed text stands for: trimmed and upper-cased; "base+n" with 0 <= n <= 998
// counts n further numbers from the trailing digits of base, keeping their width (K100+4 gives
// K100..K104); a base without digits starts at 1 with the width of n's text (A+3 gives A1..A4).
// Any other text stands for itself; an empty text for nothing.
std::vector<std::string> ExpandNumbers(const std::string& text);
