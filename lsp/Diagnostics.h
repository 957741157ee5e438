#pragma once
// The diagnostics of an open document: every message of the check flow the
// window's live check runs (both passes of the assembler for a source, the
// converter for rows), each over the token its reporter names (the span the
// message carries), else over the whole line.

#include "LspDocument.h"
#include "StopToken.h"
#include "sink/MessageSink.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CAssembler;

struct SDiagnostic
{
    SLspRange range;
    int nSeverity; // 1 error, 3 information
    std::string strMessage;
};

// Documents longer than this get one notice in place of a check.
constexpr std::size_t kMaxCheckedBytes = 64u << 20;
// At most this many messages are published for one document; a notice
// after them says how many were left out.
constexpr std::size_t kMaxPublishedMessages = 10000;

// Runs the check flow over the document: it sets the core's one active
// translate target, so only one thread may call it. nErrors gets the
// check's error count; pAssembler the assembler a source's check ran.
std::vector<SDiagnostic> CheckDocument(const CLspDocument& document, int& nErrors,
                                       std::unique_ptr<CAssembler>& pAssembler,
                                       const CStopToken& stop = CStopToken());

// Where a message belongs: the span its reporter gave it (the assembler's
// line, 1-based, and bytes in that line), or its whole line.
SLspRange MessageRange(const CLspDocument& document, const SSourceSpan& span);

