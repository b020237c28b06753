// ZEB_BoxObjet3D: a triangle object read from a LightWave LWO2 file, seen from a camera
// moved by parameters 0-2 (eye) and 3-5 (target), gated by parameters 6 and 7. Draws
// glowing wireframe edges, flat-coloured faces or faces environment-mapped from input 0
// (256 x 256), into a 512 x 256 output; optionally smears light radially afterwards.
#pragma once

#include "base/ZEB_Vector3.h"
#include "boxes/ZEB_BoxNeeds.h"
#include "boxes/ZEB_DepthSort.h"
#include "boxes/ZEB_FX_Generator.h"
#include "boxes/ZEB_TriangleFillers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ZEB_BoxObjet3D : public ZEB_FX_Generator {
public:
    // Rows of a view matrix: r0 the screen's horizontal axis, r1 its vertical axis,
    // r2 the viewing direction.
    struct Matrix {
        ZEB_Vec3 r0, r1, r2;
    };

    // Only the environment-mapped modes read input 0.
    static constexpr ZEB_BoxGates Gates = ZEB_BoxGates::Of(6, 7);
    static constexpr ZEB_BoxNeeds Needs{0, 8, ZEB_SurfaceNeed::Screen(), {}};
    static constexpr ZEB_BoxNeeds MappedNeeds{1, 8, ZEB_SurfaceNeed::Screen(), {ZEB_SurfaceNeed::Square(256)}};
    static const ZEB_BoxNeeds& NeedsFor(const char* text);
    // Limits on an object file, so that one box's frame stays well under a second:
    // the file is read whole, each point is transformed and each face sorted and
    // drawn every frame. Above them the program ends with a message naming the limit.
    static constexpr long long MaxFileBytes = 64LL << 20;
    static constexpr int MaxPoints = 250000;
    static constexpr int MaxFaces = 65536;

    ZEB_BoxObjet3D() = default;
    ~ZEB_BoxObjet3D() override = default;

    void Trace(ZEB_Surface* output, ZEB_Fonction** functions, ZEB_Surface** inputs) override;
    // "file mode radial": mode 0 wireframe, 1 flat, other values environment-mapped;
    // radial 1 smears the picture from the object's origin. Ends the process on a bad file.
    int ReadParameters(const char* text) override;

    struct FileBlock {
        std::unique_ptr<unsigned char[]> bytes;
        size_t length = 0;
    };
    // Whole file into memory. Ends the process with status 2 (cannot open), 1 (no
    // memory) or 3 (not a regular file, short read), after the message on standard
    // output and the reason on standard error; a file above MaxFileBytes ends it
    // through FatalError.
    static FileBlock LoadFile(const char* fileName);
    // Reads points and triangles; ends the process with status 1 on a file that is not
    // FORM/LWO2, a non-triangle, a chunk running past the end of the file, a point list
    // that is not whole points, or a vertex index outside the point list, with the
    // reason on standard error only. Counts above MaxPoints or MaxFaces end it
    // through FatalError.
    bool LoadObject(const char* fileName); // false on a loading error
    void ComputeFaceNormals();
    void ComputeVertexNormals();

    // direction: unit vector; roll in radians. A direction along the z axis has no
    // matrix of its own: the previous one (the identity at first) is returned.
    // The same screen basis as ZEB_FDCamera::Look, kept apart on purpose: this one
    // works in single precision throughout and, when the roll reference vanishes,
    // takes atan2(direction.x, a.y) instead of the previous reference, and each
    // box's pictures follow its own rounding.
    Matrix BuildViewMatrix(ZEB_Vec3 direction, double roll);
    void Draw(ZEB_Surface* output, const Matrix& matrix, ZEB_Vec3 eye);
    // Camera and screen positions and texture coordinates of every point, then each
    // face's depth and whether it is drawn; both in runs of points or faces spread
    // over the worker threads.
    void TransformVertices(const Matrix& matrix, ZEB_Vec3 eye);
    void SortFaces(ZEB_Vec3 eye);
    // Glow of a wireframe edge whose ends lie at camera depths za and zb: 150 at the
    // eye, 148 for a depth sum of 1, 0 from a sum of about 12.25 on.
    static int EdgeIntensity(float za, float zb);

    // Read-only views for tests and tools.
    int VertexCount() const { return vertexCount; }
    int FaceCount() const { return faceCount; }
    int EdgeCount() const { return static_cast<int>(edgeDrawn.size()); }
    int Mode() const { return mode; }
    int Radial() const { return radial; }
    const std::vector<ZEB_Vec3>& Vertices() const { return vertices; }
    const std::vector<int>& Faces() const { return faces; }
    const std::vector<ZEB_Vec3>& FaceNormals() const { return faceNormals; }
    const std::vector<ZEB_Vec3>& VertexNormals() const { return vertexNormals; }
    const std::vector<ZEB_Vec3>& CameraVertices() const { return cameraVertices; }
    const std::vector<float>& ScreenX() const { return screenX; }
    const std::vector<float>& ScreenY() const { return screenY; }
    const std::vector<float>& EnvU() const { return envU; }
    const std::vector<float>& EnvV() const { return envV; }
    const std::vector<int>& FaceOrder() const { return faceOrder; }
    const std::vector<float>& FaceDepth() const { return faceDepth; }
    int OriginX() const { return originX; }
    int OriginY() const { return originY; }

    // The last unit viewing direction is shared by every object box of an engine
    // (ZEB_SharedBoxState::lastDirection); it is this one before any box has looked.
    static constexpr ZEB_Vec3 FirstDirection{1.0f, 0.0f, 0.0f};

private:
    // A face drawn this frame, in drawing order (back to front), with the rows its
    // fill covers.
    struct ShownFace {
        int face;
        int firstRow, lastRow;
    };
    // Rows of the screen taken together by one thread's fill: every band draws each
    // shown face that reaches its rows, in the same order, clipped to them, so every
    // pixel gets the same writes in the same order as from one whole pass.
    static constexpr int MaxBands = 32;

    void BuildEdges();
    bool FaceShown(int face, ZEB_Vec3 eye) const;
    void ListShownFaces();
    void DrawEdges(ZEB_Surface* output);
    void FillFaces(ZEB_Surface* output);
    void FillFace(ZEB_Surface* output, int face, ZEB_TriangleRows rows) const;
    // Splits the rows the shown faces cover into bands of about equal estimated
    // work, as many as the threads that work pays for can share; returns their
    // count and sets the estimated work of each, in nanoseconds.
    int CutBands(int64_t* bandNanoseconds);

    int mode = 0;
    int radial = 0;
    int vertexCount = 0;
    int faceCount = 0;

    std::vector<ZEB_Vec3> vertices;
    std::vector<int> faces; // three vertex indices per face, in file order
    std::vector<ZEB_Vec3> faceNormals;
    std::vector<ZEB_Vec3> vertexNormals;

    std::vector<ZEB_Vec3> cameraVertices;
    std::vector<float> screenX, screenY;
    std::vector<float> envU, envV;
    std::vector<int> faceOrder;
    std::vector<float> faceDepth;
    ZEB_DepthSorter depthSorter;
    std::vector<unsigned char> faceShown; // by file index
    std::vector<ShownFace> shownFaces;
    std::vector<double> rowWork;         // estimated nanoseconds of fill per row
    int bandFirstRow[MaxBands + 1] = {}; // band b is rows bandFirstRow[b] to bandFirstRow[b + 1] - 1

    // Wireframe edge marks: each distinct vertex pair that a face names is one edge;
    // faceEdges gives the edges (a, b), (b, c), (c, a) of every face, edgeDrawn holds
    // one mark per edge. Same edges drawn as n x n marks, in memory that grows with
    // the faces instead of the square of the points.
    std::vector<int> faceEdges;
    std::vector<unsigned char> edgeDrawn;

    int originX = 0;
    int originY = 0;
    const uint32_t* texture = nullptr; // input 0's pixels, borrowed for one Trace
    Matrix lastMatrix{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};
