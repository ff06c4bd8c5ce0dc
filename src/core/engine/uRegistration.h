#pragma once

// Fills the registries of the keying engine (system type classes, presets, numbering schemes,
// wizards) and the file formats in their fixed order. Safe to call more than once.
void RegisterBuiltIns();
