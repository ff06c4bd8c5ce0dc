#pragma once

#include "core/engine/uProjectOpenings.h"
#include "core/engine/uSystemType.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using TCuts = std::vector<uint8_t>;

// Hash of a cut array, for the generator's set of cuts in use.
struct TCutsHash
{
    size_t operator()(const TCuts& cuts) const noexcept
    {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : cuts)
            h = (h ^ b) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

// One coding node per key of the generator.
struct RCuts
{
    PKey key = nullptr;
    RCuts* duplicate = nullptr;
    RCuts* parent = nullptr;
    std::vector<RCuts*> children;
    int32_t lockCount = 0;
    int32_t first = 0;
    int32_t last = -1;
    TCuts cuts;
};

using TCutGroups = std::vector<std::vector<RCuts*>>;

enum class TStrategy
{
    st_Default,
    st_LimitParents,
    st_RestartCoding,
};

// An ordinary pin-tumbler cylinder with one row of chambers ("Inline_Generic").
class TSystemType_GenericInline : public TSystemType
{
public:
    static const TSystemTypeClass& StaticClass();

    explicit TSystemType_GenericInline(TTumbralFile& file);
    ~TSystemType_GenericInline() override;

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    // --- settings ---
    int32_t NumberPins = 6;
    std::string CutSymbols; // empty until the first LoadSettings fills the defaults
    int32_t DeepestCut = 9;
    int32_t ShallowestCut = 0;
    int32_t DeepestFirstCut = 7;
    int32_t MinCutDiff = 2;
    int32_t MinPinSize = 2;
    int32_t MaxAdjDiff = 7;
    int32_t MaxAlikeAdjCuts = 2;
    std::string Preset;
    // The master key's cuts while MasterKey obeys the rules; empty otherwise.
    TCuts TopMasterCuts;
    TCuts CylinderOrder;
    TCuts InverseOrder;
    int32_t ChamberCountOverride = -1;

    // Clamping setters. The ones a release freezes (chambers, symbols, deepest first cut,
    // minimum pin size, master key) refuse with "Error_SettingsFrozen" once the project has a
    // release.
    void SetNumberPins(int32_t value);
    // Keeps each digit or letter once, at most 32 of them; returns false when more were given
    // (the first 32 are kept). The shallowest cut becomes the first symbol and the deepest cut
    // and the deepest first cut the last, as a locksmith who changes the symbols expects.
    bool SetCutSymbols(const std::string& text);
    void SetDeepestCut(int32_t value);
    void SetShallowestCut(int32_t value);
    void SetDeepestFirstCut(int32_t value);
    void SetMinCutDiff(int32_t value);
    void SetMinPinSize(int32_t value);
    void SetMaxAdjDiff(int32_t value);
    void SetMaxAlikeAdjCuts(int32_t value);
    int CutIndex(char symbol) const;
    std::string CutSymbol(int index) const;
    std::string CylinderOrderText() const;

    // --- overrides ---
    void SetReverseBitting(bool value) override;
    void SetRelaxedRules(bool value) override;
    void SettingsChanged() override;
    void Generate() override;
    void UpdateControlsEnabled() override;
    bool ValidateKeyCuts(const std::string& cuts) override;
    bool EnsureValidMasterKey() override;
    bool KeyOpensLock(const RKey* key, const RLock* lock) override;
    void UpdateLockPinning(RLock* lock, bool save) override;
    APinningRows GetPinningRows(const RLock* lock) override;
    std::string PinningChartText(const RLock* lock) override;
    bool DrawKey(TCanvas& canvas, const RKey* key, TRect& rect) override;
    bool DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect) override;
    void ApplyPreset(int64_t presetId) override;
    RPreset GetPresetRecord() override;
    void LoadSettings() override;
    void SaveSettings() override;
    void AddKeyToTotals(const RKey* key, int32_t quantity, THardwareCounter& counter) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    // The same result as checking every key against every lock; through the opening index when
    // it applies, else with each lock's shear lines computed once for the whole check.
    int FindKeysWithPhantoms() override;
    std::unique_ptr<TOpeningsCache> CreateOpeningsCache() override;
    std::vector<TSettingInfo> Settings() const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
    std::string GetSetting(const std::string& name) const override;
    bool MasterKeyValid() const override;
    bool RandomizeMasterKey() override;
    std::vector<PLock> GetPhantomLocks(const RKey* key) override;
    std::vector<std::vector<PLock>>
    GetPhantomLocksOfKeys(const std::vector<const RKey*>& keys) override;

    // --- operations added by the in-line type ---
    virtual void SetCylinderOrder(const std::string& text);
    virtual int32_t NextCombination(const TCuts& base, int32_t position, RCuts& node);
    virtual bool CheckTopMasterCuts(const RCuts& node);
    virtual bool Opens(const TCuts& cuts, const TShearLines& shearLines) const;
    virtual bool CheckMinPinSize(const TShearLines& shearLines, const RLock* lock) const;
    virtual bool IsUnique(const RCuts& node);
    virtual void DecideRotating();
    virtual void BruteModeStarted(std::vector<uint8_t>& flags);
    virtual void InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node);
    virtual bool AllocateChamber(std::vector<uint8_t>& flags);
    virtual bool AllChambersUsed(const std::vector<uint8_t>& flags) const;
    virtual void CodeChildren(RCuts& node);
    virtual bool ValidateCuts(const TCuts& cuts, bool isMaster) const;
    virtual TCuts StringToCuts(const std::string& text) const;
    virtual std::string CutsToString(const TCuts& cuts) const;
    virtual bool RandomMasterKey(TCuts& cuts, bool isMaster);
    virtual void RandomCylinderOrder(TCuts& order);
    virtual bool SetMasterKey(const std::string& text);
    virtual void ComputeShearLines(TShearLines& shearLines,
                                   const RLock* lock,
                                   const TCuts& extraCuts = {},
                                   const RKey* excludeKey = nullptr) const;
    virtual std::string ShearLinesToPinning(const TShearLines& shearLines) const;
    std::string PinText(int value, TPinningRowType rowType) const override;
    virtual std::vector<std::string> SplitPinning(const std::string& pinning) const;

    // The length of a coded key's cut array: one cut per chamber here; a type that carries more
    // positions after the chambers (a snake, side pins) says so.
    virtual size_t CutArrayLength() const { return static_cast<size_t>(std::max(0, NumberPins)); }

    // Adds one key's cuts to a lock's shear lines as ComputeShearLines would have them with that
    // key assigned too (the generator keeps its lock cache in step this way; isExtra for a
    // candidate's cuts). A set per chamber grows by the key's cut; a type whose sets follow
    // another rule says how.
    virtual void AddCutsToShearLines(TShearLines& shearLines,
                                     const TCuts& cuts,
                                     const RLock* lock,
                                     bool isExtra) const;

    // Stores cuts as the master key without checking them (used by imports).
    void SetMasterKeyUnchecked(const std::string& text);
    void RandomizeCylinderOrder();

    static int PinValue(char ch);
    static char PinDigit(int value);

    // The phantom check of a candidate during generation (reverse, then forward).
    bool PassesPhantomCheck(const RCuts& node, const TCuts& candidate);

    // Whether the opening index (uOpeningIndex.h) decides openings for this type: it needs a key
    // to open a lock exactly when, in every chamber, the key's cut is one of the shear lines that
    // ComputeShearLines gives the lock. A derived type is checked pair by pair, key against lock,
    // as the reference method does, until it overrides this to say the index fits its hardware.
    virtual bool OpeningIndexApplies() const { return !PairwiseCheck && IsPlainInline(); }

    // A key cut like this opens every lock whatever its shear lines (the control key of an
    // interchangeable core); the opening index flags such keys.
    virtual bool KeyOpensEveryLock(const TCuts&) const { return false; }

    // The opening index of the project as it is now, filled by ComputeShearLines and
    // StringToCuts. A type whose index values are not its cut indexes gives its own, with the
    // two hooks below to match.
    virtual std::unique_ptr<TProjectOpenings> NewOpenings() const;

    // The highest odometer position from which on the node's cuts, as they stand, can no longer
    // pass CheckTopMasterCuts and the one-chamber rules of ValidateCuts (first-cut limit, range,
    // step), whatever the lower positions hold; -1 when there is none. The generator then carries
    // straight into that position instead of making every combination below it. A type that
    // changes NextCombination, CheckTopMasterCuts or those rules overrides this (-1 is always
    // safe).
    virtual int32_t DeadPosition(const TCuts& base, const RCuts& node);

    // Whether the generator steps over what DeadPosition rules out. A derived type makes every
    // combination, through its own NextCombination and checks, until it overrides this (and
    // DeadPosition where its rules differ).
    virtual bool SkippingApplies() const { return IsPlainInline(); }

    // The reference method: every check pair by pair (tests and measurements).
    bool PairwiseCheck = false;
    // Combinations that cannot pass are stepped over without being made (see DeadPosition).
    bool SkipInvalidCombinations = true;

    // Candidates tried by the last generation (for measurements).
    int64_t CandidatesTried = 0;

protected:
    // This very type, not one derived from it (each registered type has its own class).
    bool IsPlainInline() const { return &Class() == &StaticClass(); }

    // For a derived type that loads its settings itself once its own parts exist.
    TSystemType_GenericInline(TTumbralFile& file, bool loadSettings);

    // Hooks of the generator for types whose chambers are not NumberPins in-line chambers.
    // The chambers the generator codes.
    virtual int32_t CodedChamberCount() const { return NumberPins; }

    // Around the coding of a node's children, once its own family is coded.
    virtual void EnterChildren(RCuts&) {}

    virtual void LeaveChildren(RCuts&) {}

    // The shear lines a lock's stored pinning is made of.
    virtual void ComputeStoredShearLines(TShearLines& shearLines, const RLock* lock) const;

    void CheckNotFrozen() const;
    bool m_loading = false; // settings being read: frozen values may be set
    void ClampCutIndexes();
    void RevalidateMasterKey();
    // Reads a settings text (the stored row, or a preset's data with the preset's defaults)
    // through the setters, so every value is clamped to its limits before it is used.
    void ReadSettingsText(const std::string& text, bool preset);

    // A candidate's cuts as the opening index holds a key's (the cuts themselves here); the
    // result may live in a scratch buffer of the type, valid until the next call.
    virtual const TCuts& IndexCuts(const TCuts& cuts) { return cuts; }

    // A lock's lines as the index holds them, with a candidate's cuts added, as the lock would
    // be pinned with that key on it; false when those pins break the minimum pin size.
    virtual bool
    AddCandidateToIndexLines(TShearLines& lines, const TCuts& candidate, const RLock* lock) const;

    // --- generator state ---
    std::vector<RCuts> m_nodes;
    std::vector<RCuts*> m_byLockCount;
    std::vector<RCuts*> m_byCuts;
    bool m_tmkCheckOff = false;
    std::vector<uint8_t> ChamberFlags;
    int32_t m_nodeCount = 0;
    int32_t m_nodesDone = 0;
    bool m_brute = false;
    TStrategy Strategy = TStrategy::st_Default;
    bool Rotating = false;
    bool m_includeTmk = false;
    bool m_cancel = false;
    double m_lastEvents = 0;
    RKey m_virtualTopKey;
    RCuts m_virtualTop;

    // Per-lock shear lines of the generation, kept in step with the coded keys.
    std::vector<TShearLines> m_lockShearLines; // by position in LocksById
    std::vector<int> m_keyLockPositions;       // per key-lock link (by key), the lock's position

    // The keys holding cuts during a generation: per node (key id order) and by their cuts.
    std::vector<uint8_t> m_coded;
    std::unordered_map<TCuts, int, TCutsHash> m_cutsInUse;
    // The generation's opening index (slots in key and lock id order) when it applies.
    std::unique_ptr<TProjectOpenings> m_openings;
    bool m_useIndex = false;
    bool m_skipping = false;
    // Per chamber: some cut other than the master key's, in step with it, passes the one-chamber
    // rules.
    std::vector<uint8_t> m_otherCutAllowed;
    uint32_t m_cancelTicks = 0;
    TShearLines m_scratchLines;

    // The hierarchy as the generator derives it from the key-lock links (nodes in key id order).
    void BuildNodes();
    void BuildHierarchy();
    TCutGroups GroupChildren(const RCuts& node) const;
    // The odometer's next combination; with skip, past every one DeadPosition rules out.
    int32_t NextCandidate(const TCuts& base, RCuts& node, bool skip);
    // What DeadPosition needs of the settings, worked out once per generation.
    void PrepareSkipping();

private:
    bool RunGeneration();
    int32_t CodeNextChild(RCuts& parent, RCuts& child);
    bool NodeHasLock(const RCuts& node, int64_t lockId) const;
    void CheckCancel();
    void SortByCuts();
    void StoreResults();
    void RebuildLockShearLines();
    void AddCutsToLockShearLines(const RCuts& node);
    bool PassesPhantomCheckPairwise(const RCuts& node, const TCuts& candidate);
    bool PassesPhantomCheckIndexed(const RCuts& node, const TCuts& candidate);
    void MarkCoded(RCuts& node);
    void UnmarkCoded(RCuts& node);
    int32_t CarryInto(const TCuts& base, int32_t position, RCuts& node);
    bool CutAllowedInChamber(int chamber, int cut) const;
    int FindKeysWithPhantomsPairwise();
};

void RegisterGenericInline();
