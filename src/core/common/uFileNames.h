#pragma once

#include <string>

// Makes a suggested file name safe on every file system the users share projects on: removes
// ! # $ % & ( ) * / \ ^ ? @, the double quote and every byte outside ASCII (so a multi-byte
// UTF-8 character goes as a whole).
std::string CleanFileName(const std::string& name);

// The name a project is saved under when it has no file yet: the system number and name joined
// with "-", or just the one that is set; empty when both are empty.
std::string ProjectFileSuggestion(const std::string& systemNumber, const std::string& systemName);
