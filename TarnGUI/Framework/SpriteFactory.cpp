/*
 * Queues textured quads in system memory and draws them in runs that share a render state and
 * texture stage. IssueQuad makes room if needed, copies four vertices to the write position and
 * lets AddSpriteQuad write the indices and extend or open a batch. Render walks the batches in
 * order, loading a block into the vertex buffer whenever a batch starts at quad 0, and ends with
 * Reset. The count, the two write pointers and mCurrentBatch must move together, which is why the
 * places that empty the block set them as a group.
 */
#include "TarnGUI/Framework/SpriteFactory.h"

#include "Middleware/TarnGraphics/Camera.h"
#include "Middleware/TarnGraphics/Device.h"
#include "Middleware/TarnGraphics/RenderState.h"
#include "Middleware/TarnGraphics/Screen.h"
#include "Middleware/TarnGraphics/VertexBuffer.h"
#include "TarnBase/General/LibAllocator.h"
#include "TarnBase/Maths/Matrix4.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t QuadVertexBytes = 4 * sizeof(TSpriteVertex);
constexpr size_t QuadIndexBytes = 6 * sizeof(uint16_t);

// A factory of capacity 0 would ask for 0 bytes; the minimum of 1 keeps the request to the
// allocator a real one.
unsigned char* AllocBlock(size_t bytes) {
    return GetAllocatorInstance().Alloc(static_cast<uint32_t>(std::max<size_t>(bytes, 1)));
}

void FreeBlock(void* block) {
    if (block) GetAllocatorInstance().Unalloc(static_cast<unsigned char*>(block));
}

} // namespace

// The clamp keeps indices within 16 bits: with 16384 quads the last vertex is 4 * 16384 - 1 =
// 65535. A negative capacity becomes 0, and such a factory takes no quads.
TSpriteFactory::TSpriteFactory(int32_t capacity)
    : TBaseSpriteFactory(VertexTypeToSpriteFactoryType(SpriteVertexFormat)),
      mCapacity(std::clamp<int32_t>(capacity, 0, MaxCapacity)) {
    mVertexBuffer = new TSimpleVertexBuffer(4 * mCapacity, 6 * mCapacity, SpriteVertexFormat, sizeof(TSpriteVertex));
    mVertexBlock = reinterpret_cast<TSpriteVertex*>(AllocBlock(QuadVertexBytes * static_cast<size_t>(mCapacity)));
    mIndexBlock = reinterpret_cast<uint16_t*>(AllocBlock(QuadIndexBytes * static_cast<size_t>(mCapacity)));
    mVertexWrite = mVertexBlock;
    mIndexWrite = mIndexBlock;
    mCurrentSprite = new TOverlaySprite;
}

TSpriteFactory::~TSpriteFactory() {
    delete mVertexBuffer;
    delete mCurrentSprite;
    FreeBlock(mVertexBlock);
    FreeBlock(mIndexBlock);
    for (unsigned char* block : mStoredVertexBlocks) FreeBlock(block);
    for (unsigned char* block : mStoredIndexBlocks) FreeBlock(block);
}

TRenderState* TSpriteFactory::GetRenderState() const { return mCurrentSprite->GetRenderState(); }

bool TSpriteFactory::IssueQuad(TTexture* texture, const TSpriteVertex* vertices) {
    mCurrentSprite->SetSpriteTexture(0, texture);
    return IssueQuad(vertices);
}

bool TSpriteFactory::IssueQuad(const TSpriteVertex* vertices) {
    // Counted before the checks, so the issued total includes null and dropped quads; the drawn
    // total rises only in AddSpriteQuad. The difference between them is what was lost.
    ++ms_iTotalSpritesIssued;
    if (!vertices) return false;
    if (mCount >= mCapacity && !MakeRoom()) return false;
    std::memcpy(mVertexWrite, vertices, QuadVertexBytes);
    AddSpriteQuad();
    return true;
}

bool TSpriteFactory::DrawSprite2D_UVRot(const TVector2& centre, const TVector2& size, const TUVRect& uv, float angle) {
    mCurrentSprite->SetSize(size);
    mCurrentSprite->SetRotation(angle);
    TSpriteVertex quad[4] = {};
    mCurrentSprite->ComputeSpriteQuad(quad);
    const TVector2& screen = TScreen::m_vScreenSize;
    for (TSpriteVertex& vertex : quad) {
        // The computed corners are offsets from the centre in screen fractions, so the centre is
        // added before scaling. On a screen 1000 wide, a centre of 0.5 and an offset of -0.1 give
        // x = 400.
        vertex.x = (centre.x + vertex.x) * screen.x;
        vertex.y = (centre.y + vertex.y) * screen.y;
        vertex.rhw = 1.0f;
        vertex.diffuse = mDiffuseColour;
        vertex.specular = mSpecularColour;
    }
    TScreenSprite::SetSpriteVertexUVs(quad, 0, uv.mLeft, uv.mTop, uv.mRight, uv.mBottom);
    return IssueQuad(quad);
}

// Returns true only if a slot is free afterwards. Flushing and storing both need a usable screen;
// without one the quad is refused and the queue stays as it was.
bool TSpriteFactory::MakeRoom() {
    switch (mOverflowMode) {
    case SPRITE_OVERFLOW_FLUSH:
        if (!TScreen::D3DCallValid) return false;
        Render();
        break;
    case SPRITE_OVERFLOW_STORE:
        if (!TScreen::IsActive()) return false;
        StoreBatch();
        break;
    default: return false;
    }
    // A factory of no capacity stays full.
    return mCount < mCapacity;
}

void TSpriteFactory::AddSpriteQuad() {
    if (mCount >= mCapacity) return;
    ++ms_iTotalSpritesDrawn;
    // The indices count from the start of the block, not of the batch. The third quad has a = 8
    // and gets 8, 9, 10 and 10, 9, 11: two triangles sharing the edge 9-10.
    uint16_t a = static_cast<uint16_t>(4 * mCount);
    const uint16_t indices[6] = {
        a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 3)};
    std::memcpy(mIndexWrite, indices, sizeof indices);
    mIndexWrite += 6;
    mVertexWrite += 4;
    ++mCount;

    TRenderState* state = mCurrentSprite->GetRenderState();
    const TSpriteTextureStage& stage = mCurrentSprite->GetTextureStage();
    // The texture stage matters only if the render state uses textures; without a state or stages,
    // quads with different textures still join one batch. Only the last batch is tried, so the
    // drawing order is kept.
    if (mCurrentBatch && mCurrentBatch->mRenderState == state &&
        (!state || state->GetNumTextureStages() <= 0 || mCurrentBatch->mStage == stage)) {
        ++mCurrentBatch->mQuadCount;
        return;
    }
    TSpriteBatch batch;
    // mCount was already raised above, so this quad's position is one less.
    batch.mFirstQuad = mCount - 1;
    batch.mQuadCount = 1;
    batch.mStage = stage;
    batch.mRenderState = state;
    mBatches.push_back(batch);
    // push_back may move the records, so the pointer is taken again from the vector after each
    // addition.
    mCurrentBatch = &mBatches.back();
}

// The batches stay queued while the count returns to 0 and mCurrentBatch to null. The next quad
// therefore opens a batch with mFirstQuad 0, which is how Render knows that a new block begins.
void TSpriteFactory::StoreBatch() {
    size_t vertexBytes = QuadVertexBytes * static_cast<size_t>(mCapacity);
    size_t indexBytes = QuadIndexBytes * static_cast<size_t>(mCapacity);
    unsigned char* vertices = AllocBlock(vertexBytes);
    unsigned char* indices = AllocBlock(indexBytes);
    std::memcpy(vertices, mVertexBlock, vertexBytes);
    std::memcpy(indices, mIndexBlock, indexBytes);
    mStoredVertexBlocks.push_back(vertices);
    mStoredIndexBlocks.push_back(indices);
    mCount = 0;
    mCurrentBatch = nullptr;
    mVertexWrite = mVertexBlock;
    mIndexWrite = mIndexBlock;
}

void TSpriteFactory::LoadNextBlock() {
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!mVertexBuffer->Lock(&vertices, &indices)) return;
    // Stored blocks are used up oldest first, matching the order of the batches. Once none is
    // left, the working block holds the newest quads, and just its mCount quads are copied.
    if (mStoredVertexBlocks.empty()) {
        std::memcpy(vertices, mVertexBlock, QuadVertexBytes * static_cast<size_t>(mCount));
        std::memcpy(indices, mIndexBlock, QuadIndexBytes * static_cast<size_t>(mCount));
    } else {
        std::memcpy(vertices, mStoredVertexBlocks.front(), QuadVertexBytes * static_cast<size_t>(mCapacity));
        std::memcpy(indices, mStoredIndexBlocks.front(), QuadIndexBytes * static_cast<size_t>(mCapacity));
        FreeBlock(mStoredVertexBlocks.front());
        FreeBlock(mStoredIndexBlocks.front());
        mStoredVertexBlocks.pop_front();
        mStoredIndexBlocks.pop_front();
    }
    mVertexBuffer->Unlock();
}

void TSpriteFactory::Render() {
    TRenderStateManager& manager = TRenderStateManager::Get();
    manager.SetWorldTransN(1, TMatrix4::StaticI);
    if (T2DWorld* world = T2DWorld::pCurrent2DWorld) {
        TCamera* camera = world->GetCamera();
        // The world's camera is applied only if it has every bit of FactoryCameraFlags; otherwise
        // the manager keeps the camera it has.
        if (camera && (camera->GetFlags() & TCamera::FactoryCameraFlags) == TCamera::FactoryCameraFlags)
            manager.SetCamera(camera);
    }
    for (TSpriteBatch& batch : mBatches) {
        mCurrentBatch = &batch;
        if (batch.mFirstQuad == 0) LoadNextBlock();
        manager.SetTexture(0, batch.mStage.GetTexture(), 0);
        manager.SetRenderState(batch.mRenderState);
        manager.SetCullDir(1);
        // Lighting is switched off on the device directly, so the manager's cached value and
        // change count are updated by hand; later batches then skip the call.
        if (manager.GetCachedLighting()) {
            TDevice::GetD3DDevice()->SetRenderState(D3DRS_LIGHTING, 0);
            manager.CountStateChange();
            manager.SetCachedLighting(false);
        }
        // Four vertices, six indices and two triangles per quad: a batch of 2 quads from quad 3
        // passes 12, 8, 18 and 4.
        mVertexBuffer->Render(D3DPT_TRIANGLELIST, 4 * batch.mFirstQuad, 4 * batch.mQuadCount, 6 * batch.mFirstQuad,
                              2 * batch.mQuadCount);
    }
    Reset();
}

void TSpriteFactory::Reset() {
    mCurrentBatch = nullptr;
    mBatches.clear();
    // Blocks set aside but never reached by a batch are not drawn later.
    for (unsigned char* block : mStoredVertexBlocks) FreeBlock(block);
    // Only the set-aside copies are freed. The working blocks are kept for the next pass and the
    // write pointers go back to their starts.
    for (unsigned char* block : mStoredIndexBlocks) FreeBlock(block);
    mStoredVertexBlocks.clear();
    mStoredIndexBlocks.clear();
    mCount = 0;
    mVertexWrite = mVertexBlock;
    mIndexWrite = mIndexBlock;
}
