#pragma once

#include "core/engine/uSystemType_GenericInline.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One snake of the M&C Holland table: a two-character code and five depths (stored as 0..2).
struct RSnake
{
    std::string code;
    std::array<uint8_t, 5> sequence{};
    int32_t score = 0; // working value of BuildUsableSnakes
};

using PSnake = RSnake*;

// M&C Holland Matrix: a dimple cylinder of five chambers with a snake of five positions read by
// snake pins. A key's cut array holds the five dimple cuts and then the five snake values; its
// text is the snake code followed by the dimple symbols (1A24613).
class TSystemType_MCH_Matrix : public TSystemType_GenericInline
{
public:
    static const TSystemTypeClass& StaticClass();
    static const char* const kSnakeTable;
    static constexpr int kDimples = 5;
    static constexpr int kSnakeLength = 5;

    explicit TSystemType_MCH_Matrix(TTumbralFile& file);

    const TSystemTypeClass& Class() const override { return StaticClass(); }

    // --- fields ---
    std::vector<RSnake> Snakes; // in table order: the order the generator tries them
    std::vector<PSnake> SnakesByCode;
    std::vector<PSnake> SnakesBySequence;
    PSnake TopMasterSnake = nullptr;
    std::vector<PSnake> UsableSnakes;
    int32_t SnakeLimit = 0; // 0 = unlimited, else 10, 20, 30 or 40
    int32_t ProgressionOrder = 0;
    bool DontProgressSnake = false;
    bool NoOneBottomPin = false;

    // --- operations added by the Matrix type ---
    virtual void SetFixedSettings();
    virtual void SetProgressionOrder(int32_t value);
    virtual void SetDontProgressSnake(bool value);
    virtual void SetNoOneBottomPin(bool value);
    virtual void SetSnakeTable(const std::string& text);
    void SetSnakeLimit(int32_t value);
    PSnake FindSnakeByCode(const std::string& text) const;
    PSnake FindSnakeBySequence(const uint8_t* values) const;
    void BuildUsableSnakes();
    bool IsHalf26(int64_t hardwareId) const;

    // The snake of a cut array (its five values after the dimple part), or null.
    PSnake SnakeOfCuts(const TCuts& cuts) const;

    // --- overrides ---
    void Generate() override;
    std::string KeyCutsDisplayText(const std::string& cuts) const override;
    APinningRows GetPinningRows(const RLock* lock) override;
    std::string PinningChartText(const RLock* lock) override;
    bool DrawKey(TCanvas& canvas, const RKey* key, TRect& rect) override;
    bool DrawLockPins(TCanvas& canvas, const RLock* lock, TRect& rect) override;
    std::string ExportHeader(const std::string& formatName) override;
    void LoadSettings() override;
    void SaveSettings() override;
    void ApplyPreset(int64_t presetId) override;
    void AddLockToTotals(const RLock* lock, int32_t quantity, THardwareCounter& counter) override;
    bool EditHardware(RHardware& hardware) override;
    void SetCylinderOrder(const std::string& text) override;
    int32_t NextCombination(const TCuts& base, int32_t position, RCuts& node) override;
    void DecideRotating() override;
    void BruteModeStarted(std::vector<uint8_t>& flags) override;
    void InitialChamberFlags(std::vector<uint8_t>& flags, const RCuts& node) override;
    bool ValidateCuts(const TCuts& cuts, bool isMaster) const override;
    TCuts StringToCuts(const std::string& text) const override;
    std::string CutsToString(const TCuts& cuts) const override;
    bool RandomMasterKey(TCuts& cuts, bool isMaster) override;
    void ComputeShearLines(TShearLines& shearLines,
                           const RLock* lock,
                           const TCuts& extraCuts = {},
                           const RKey* excludeKey = nullptr) const override;
    std::vector<std::string> SplitPinning(const std::string& pinning) const override;

    size_t CutArrayLength() const override { return kDimples + kSnakeLength; }

    void AddCutsToShearLines(TShearLines& shearLines,
                             const TCuts& cuts,
                             const RLock* lock,
                             bool isExtra) const override;
    std::vector<TSettingInfo> Settings() const override;
    std::string ApplySetting(const std::string& name, const std::string& value) override;
    std::string GetSetting(const std::string& name) const override;

    // The dimple part of a cut array: the in-line rules and the no-one-bottom-pin rule.
    bool ValidateDimples(const TCuts& cuts, bool isMaster) const;

    // The cylinder orders of the two progression orders (position 0 first).
    static TCuts ProgressionCylinderOrder(int32_t value);

protected:
    // Reads the type's own rows ("TSystemType_MCH_Matrix", or the Condor row when it is empty).
    void ReadOwnRows();
    // The snake's kind on a pin chart from its chamber text ("0" .. "011"), -1 when none.
    static int SnakeKindOfText(const std::string& text);
    // The snake pins of the Matrix count; Condor adds its side pins.
    void AddSnakePinsToTotals(const std::vector<std::string>& chambers,
                              int32_t quantity,
                              THardwareCounter& counter) const;
    // Widens the snake positions of shear lines: depths 1 and 3 without 2 admit 2 as well.
    static void WidenSnake(TShearLines& shearLines);
    // The settings a locksmith cannot change on this type.
    virtual bool IsFixedSetting(const std::string& name) const;
    // The snake code of the master key text, or null.
    PSnake MasterKeySnake() const;
    // The snake step of the odometer; true when it carries.
    bool SnakeStep(const TCuts& base, RCuts& node);
    // The dimple step of the odometer at chamber ch; true when it carries.
    bool DimpleStep(const TCuts& base, int ch, RCuts& node);
    std::string OwnRowText(bool withProgression) const;
    // Empty shear lines of a lock before any key is added (Condor's side mask starts full).
    virtual void ClearShearLines(TShearLines& shearLines) const;
    // The pin chart rows of the dimple chambers alone and the snake kinds (-1: none).
    void DimpleRowsAndKinds(const RLock* lock, APinningRows& rows, std::vector<int>& kinds);
};

// The half types, sizes and finishes of the Matrix hardware dialog, and the part number and
// description it builds.
struct RMatrixHalf
{
    int Type = 0; // 0 Normal, 1 Knob, 2 ButtonKnob
    std::string Size;
};

const std::vector<std::string>& MatrixHalfSizes();
const std::vector<std::string>& MatrixHalfTypeCodes(); // phrase codes "Normal", "Knob", ...
const std::vector<std::string>& MatrixFinishCodes();   // phrase codes "Nickel", "Brass", ...
// Builds part number and description; captions translate the phrase codes.
void BuildMatrixHardware(const RMatrixHalf& left,
                         const RMatrixHalf& right,
                         int finish,
                         const std::function<std::string(const std::string&)>& caption,
                         std::string& partNumber,
                         std::string& description);

// The Matrix hardware dialog the desktop installs (none: EditHardware returns false).
using TMatrixHardwareEditor = std::function<bool(RHardware& hardware)>;
void SetMatrixHardwareEditor(TMatrixHardwareEditor editor);

void RegisterMCHTypes();
