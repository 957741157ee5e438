#pragma once
// The requests about what a source holds: where a label is defined and
// used, renaming it, the outline of labels, hovers, completion and the
// colouring. Tokens come from the line scanner that colours the window;
// addresses and words from the assembler of a check run, never from a
// second parser. Rows documents (.bin, .hex) get no answer but colouring.
//
// Labels match as the assembler matches them: byte for byte, letter case
// included (Loop and LOOP are two labels).

#include "LspDocument.h"

#include <nlohmann/json.hpp>

#include <string>

// The capability entries of these requests, for initialize's result.
nlohmann::json ServerCapabilitiesFeatures();

// Hover or null; its text in Markdown or else in plain text.
nlohmann::json Hover(const CLspDocument& document, const SLspPosition& position, bool bMarkdown = true);
nlohmann::json Definition(const CLspDocument& document, const SLspPosition& position); // Location or null
nlohmann::json References(const CLspDocument& document, const SLspPosition& position,
                          bool bIncludeDeclaration);                                   // Location[]
nlohmann::json PrepareRename(const CLspDocument& document, const SLspPosition& position); // Range or null
// A WorkspaceEdit, or null with the reason in strError (the new name is no
// valid label, it is taken, or no label is at the position).
nlohmann::json Rename(const CLspDocument& document, const SLspPosition& position,
                      const std::string& strNewName, std::string& strError);
nlohmann::json DocumentSymbols(const CLspDocument& document);                          // DocumentSymbol[]
nlohmann::json Completion(const CLspDocument& document, const SLspPosition& position); // CompletionItem[]
nlohmann::json SemanticTokensFull(const CLspDocument& document);                       // {"data": [...]}
