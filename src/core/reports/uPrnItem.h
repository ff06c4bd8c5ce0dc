#pragma once

#include "core/common/TumbralTypes.h"
#include "core/common/uCanvas.h"

#include <string>
#include <vector>

class TSystemType;

// One key or lock entry of a printed report: picture, wrapped number and description, an extra
// line (quantity, hardware part), the keys that open a lock, and the job's stampings on the
// right. One item serves every entry of a section; Reset clears it between entries.
class TPrnItem
{
public:
    // The canvas is the printer's; bodyFont is what every drawing step starts from.
    TPrnItem(TCanvas& canvas, const TCanvasFont& bodyFont);

    // Forgets the previous entry: texts, stampings, record and picture.
    void Reset();
    // Measures the record's picture as the system type draws it on this canvas, without
    // drawing anything; no picture when the type draws none.
    void MeasurePicture(TSystemType* type);
    void Measure();
    void Draw(int x, int y);

    std::vector<std::string> NumberLines, DescriptionLines;
    int PictureWidth = 0, NumberWidth = 0, DescriptionWidth = 0, StampingWidth = 0;
    int PictureHeight = 0, NumberHeight = 0, DescriptionHeight = 0;
    int OverflowHeight = 0;
    bool HasPicture = false;
    std::string Number, Description, KeysLine, ExtraLine;
    int W = 0;
    int TotalHeight = 0;
    int H = 0;
    AIDCaptions Stampings;
    const RKey* Key = nullptr;
    const RLock* Lock = nullptr;
    bool KeyMode = true;

private:
    void ResetCanvas();

    TCanvas& m_canvas;
    TCanvasFont m_bodyFont;
    TSystemType* m_type = nullptr;
};
