#pragma once
// The rows of a best-first run passed on as text in their final order, their
// texts made on several threads: every row of tens of millions would
// otherwise be made one after another once the search is over, on the one
// thread that passes them on. The rows come in parts that read on their own;
// workers make the text of the next parts, at most a few a thread ahead, and
// the calling thread passes each part's rows on as soon as it is its turn.

#include <cstdint>
#include <functional>
#include <string_view>

#include "best_rows.h"
#include "candidate_scores.h"

namespace kl {

/// Calls `row` with the text of each row of `best` (after Finish), in the
/// final order, on the calling thread; the texts are made on up to `threads`
/// threads (0: one per core). An exception of `row` or of a worker ends it
/// and comes out here, the workers joined.
void PassBestRows(const BestRows& best, const CandidateScores& candidates, std::int32_t threads,
                  const std::function<void(std::string_view)>& row);

}  // namespace kl
