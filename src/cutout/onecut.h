// OneCut: foreground/background segmentation of a photo with one graph cut. Every pixel is a node,
// every used colour bin is a node; neighbouring pixels are joined by contrast-sensitive edges and each
// pixel is joined to its colour bin, so that the cut prefers to keep a bin on one side (the L1
// separation of the foreground and background colour histograms).
//
// Images are 8-bit with three channels read as three bytes per pixel in stored order (blue, green, red
// for the engine's photos). Masks are 8-bit, one channel, the image's size, with OpenCV's GrabCut
// labels on input: 0 background, 1 foreground, 2 probable background, 3 probable foreground. Bad
// arguments raise cv::Exception with status cv::Error::StsBadArg.
//
// The graph builders are declared here so that benchmarks can build the same graphs as the cut.
#pragma once

#include <opencv2/core.hpp>

#include "graph.h"

using OneCutGraph = Graph<int, int, int>;

// Segments `img` and overwrites `mask` with 1 (foreground, source side or unreached) or 0 (background).
// bins, usedBins: the image's colour bins from getBinPerPixel; variance: from getEdgeVariance; rect: the
// target rectangle, of which only the size matters (it scales the separation term); smooth, sep: the
// weights of the contrast and separation edges; radius: the neighbourhood radius of the contrast edges.
// Clears g_bStopOneCut first; a stop raised while it runs (stopOneCut) ends the solve early and the mask
// gets the sides found so far. Raises "image is empty", an image that is not three bytes a pixel, the
// errors of checkMask, and bins that are not CV_32FC1 of img's size with labels 0 to usedBins - 1.
void oneCut(cv::InputArray img, cv::InputOutputArray mask, cv::Mat bins, int usedBins, float variance,
            cv::Rect rect, float smooth = 20.0f, float sep = 1.0f, int radius = 1);

// Asks a running oneCut, on any thread, to end its solve now.
void stopOneCut();

// binImg (out): CV_32FC1 of img's size, the dense label of each pixel's colour bin, labels numbered by
// first appearance in row-major order; nbin: bins per channel (1 to 256); usedBins (out): labels used.
// Raises for nbin out of range or an image that is not three bytes a pixel.
void getBinPerPixel(cv::Mat& binImg, const cv::Mat& img, int nbin, int& usedBins);

// The image whose colour bins (getBinPerPixel) stand for `img`'s colours in the cut: `img` itself, unless
// every pixel of it is grey (its three bytes within 2 of each other). A grey photo's colours lie on one
// line and fall into at most 64 bins, each shared by the object and its surroundings, so the separation
// term holds every bin, and with it the whole object, on the background side: the cut comes out empty.
// For a grey photo the result is three bytes a pixel of grey level, mean grey level and grey-level
// contrast (standard deviation, times 4) over the 5 x 5 pixels around it, so that its bins tell
// materials apart by brightness and texture as a colour photo's do by colour. Raises for an image that
// is not three bytes a pixel.
cv::Mat binSourceImage(const cv::Mat& img);

// variance (out): the mean squared colour distance between each pixel and the neighbours of its
// half-window of radius `radius`; 0 when the image has no neighbour pair (a single row, for example).
// Raises for an image that is not three bytes a pixel.
void getEdgeVariance(const cv::Mat& img, int radius, float& variance);

// The L1 overlap of the foreground (mask 1 and 3) and background (mask 0 and 2) bin histograms: the sum
// over bins of the smaller count. Raises for a mask or bins not of one size, or labels out of range.
int getl1penalty(const cv::Mat& binImg, const cv::Mat& mask, int usedBins);

// Adds the contrast edges between neighbours and the edge from each pixel to its bin node. Returns -1,
// adding nothing, when the variance is 0 or not a positive finite number; else 0. Raises, adding
// nothing, for bad bins or a graph without a node for every pixel and bin.
int addSmoothnessAndL1SeparationTerm(OneCutGraph& graph, const cv::Mat& img, const cv::Mat& mask,
                                     const cv::Mat& binImg, cv::Rect rect, int usedBins, float variance,
                                     float smooth, float sep, int radius);

// Adds each pixel's terminal capacities from its mask label. Returns 0. Raises, adding nothing, for a
// mask not of img's size or a graph without a node for every pixel.
int addWeights(OneCutGraph& graph, const cv::Mat& img, const cv::Mat& mask);

// Raises for a mask that is empty, not CV_8UC1, not img's size, or holds a value above 3.
void checkMask(const cv::Mat& img, const cv::Mat& mask);
