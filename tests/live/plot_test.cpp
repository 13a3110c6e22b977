// A log as a chart: a strip for each value of numbers, none for a state's words.
#include "live/plot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives PlotLog short logs as text and searches the SVG or the problem it hands back, without
// drawing anything. Count tells how often a piece of text occurs, which stands for the number of
// strips and, within one strip, of points.
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) count++;
  return count;
}

TEST(Plot, AStripForEachValueItsScaleAndTheTimeAlongTheBottom) {
  // The quoted state holds a comma that must not shift the columns, and the speed at 2.10 is
  // empty.
  const std::string log =
      "time (s),rpm (rpm),speed (km/h),fuelsys1\n"
      "0.10,800,0,\"open loop, not yet warm\"\n"
      "1.10,1500,10,\"open loop, not yet warm\"\n"
      "2.10,2400,,closed loop\n"
      "3.10,2000,30,closed loop\n";
  std::string svg, problem;
  ASSERT_TRUE(PlotLog(log, svg, problem)) << problem;
  EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(Count(svg, "<polyline"), 2u) << "the states are words, not a line";
  EXPECT_NE(svg.find(">rpm (rpm)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">speed (km/h)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">2400</text>"), std::string::npos) << "the highest engine speed labels its strip";
  EXPECT_NE(svg.find(">800</text>"), std::string::npos);
  EXPECT_NE(svg.find(">time (s)</text>"), std::string::npos);
  // Three points for the speed: the round it was not answered is left out.
  size_t speed = svg.find("<polyline", svg.find("<polyline") + 1);
  // Strips follow the order of the columns, so the second polyline is the speed. Cut off at its
  // end, it has one comma for each x,y pair: four rows less the empty one make 3.
  std::string points = svg.substr(speed, svg.find("/>", speed) - speed);
  EXPECT_EQ(Count(points, ","), 3u) << points;
}

TEST(Plot, WhatIsNoLogIsSaid) {
  std::string svg, problem;
  EXPECT_FALSE(PlotLog("a,b\n1,2\n", svg, problem));
  EXPECT_NE(problem.find("not a log"), std::string::npos);
  EXPECT_FALSE(PlotLog("time (s),rpm (rpm)\n0.1,800\n", svg, problem));
  EXPECT_NE(problem.find("fewer than two rows"), std::string::npos);
  EXPECT_FALSE(PlotLog("", svg, problem));
}

}  // namespace
