// The rule that weighs a voxel's sights: one sight of the page never
// carves (a false page happens), two do, and sights against the page hold
// a voxel back only as far as their likelihood says.

#include <gtest/gtest.h>

#include "scan/carve/carving_evidence.h"

namespace quorel {

namespace {

int score(int page, int notPage) {
  const CarvingRule rule = evidenceRule();
  return page * rule.page - notPage * rule.notPage;
}

TEST(CarvingEvidence, OneSightNeverCarvesTwoDo) {
  const CarvingRule rule = evidenceRule();
  EXPECT_LT(score(1, 0), rule.threshold);
  EXPECT_GE(score(2, 0), rule.threshold);
}

TEST(CarvingEvidence, ASightOfThePageOutweighsAContradiction) {
  // Near the object most rays through empty space meet the object too: a
  // contradiction there says less than a sight of the page's pattern.
  const CarvingRule rule = evidenceRule();
  EXPECT_GT(rule.notPage, 0);
  EXPECT_GT(rule.page, rule.notPage);
  EXPECT_LT(score(2, 20), rule.threshold);
}

}  // namespace

}  // namespace quorel
