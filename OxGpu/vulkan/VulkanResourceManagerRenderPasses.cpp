/*
 * Builds Vulkan render passes and framebuffers and begins render passes on a command buffer.
 * createRenderPass translates complete options; the implicit variants first derive those options,
 * either from the views of a recording or from the formats of a pipeline. beginImplicitRenderPass
 * caches such passes per device and hands over to createRenderPassCommandRecorder, which caches
 * framebuffers in the same way and records the begin command. Attachment order is the shared
 * contract: descriptions, framebuffer views and clear values are matched by index, with a resolve
 * attachment directly after its source.
 */
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>

#include <OxUtils/Logging.h>

#include <algorithm>
#include <deque>

namespace OxGpu {

namespace {

// MaxEnum stands for a layout that was not given, and then the fallback is used. A colour
// reference with MaxEnum and a fallback of ColorAttachmentOptimal becomes
// VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL.
VkImageLayout resolveLayout(TextureLayout layout, TextureLayout fallback)
{
    return static_cast<VkImageLayout>(layout == TextureLayout::MaxEnum ? fallback : layout);
}

// An input attachment is only read, so its layout becomes the read-only form.
VkImageLayout readOnlyLayout(VkImageLayout layout)
{
    switch (layout) {
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    case VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL:
        return VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL;
    case VK_IMAGE_LAYOUT_STENCIL_ATTACHMENT_OPTIMAL:
        return VK_IMAGE_LAYOUT_STENCIL_READ_ONLY_OPTIMAL;
    case VK_IMAGE_LAYOUT_ATTACHMENT_OPTIMAL:
        return VK_IMAGE_LAYOUT_READ_ONLY_OPTIMAL;
    default:
        return layout;
    }
}

// Derives the aspect of an input attachment whose reference does not name one. It expects the
// result of readOnlyLayout: a depth-stencil attachment layout first becomes the read-only form and
// then yields depth and stencil together.
VkImageAspectFlags aspectFromReadOnlyLayout(VkImageLayout layout)
{
    switch (layout) {
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL:
    case VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_STENCIL_ATTACHMENT_OPTIMAL:
    case VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_STENCIL_READ_ONLY_OPTIMAL:
        return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
    case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR:
    case VK_IMAGE_LAYOUT_SHARED_PRESENT_KHR:
        return VK_IMAGE_ASPECT_COLOR_BIT;
    case VK_IMAGE_LAYOUT_DEPTH_READ_ONLY_OPTIMAL:
        return VK_IMAGE_ASPECT_DEPTH_BIT;
    case VK_IMAGE_LAYOUT_STENCIL_READ_ONLY_OPTIMAL:
        return VK_IMAGE_ASPECT_STENCIL_BIT;
    default:
        // The layout alone does not tell the aspect here, for example with
        // VK_IMAGE_LAYOUT_READ_ONLY_OPTIMAL or VK_IMAGE_LAYOUT_GENERAL, so no bits are set.
        return 0;
    }
}

bool clears(AttachmentLoadOperation operation)
{
    return operation == AttachmentLoadOperation::Clear;
}

// Each Vulkan sample-count flag has the value of the count it stands for, such as 4 for
// VK_SAMPLE_COUNT_4_BIT, so the result can be compared with 1 to detect multisampling.
uint32_t sampleCount(SampleCountFlagBits samples)
{
    return static_cast<uint32_t>(samples);
}

} // namespace

// Translates attachments, subpasses and dependencies into Vulkan's second-generation structures,
// whose pointers refer to local containers or to options, and stores the created pass with its
// attachment list. An unknown device or a Vulkan failure is logged and gives an empty handle.
Handle<RenderPass_t> VulkanResourceManager::createRenderPass(Handle<Device_t> deviceHandle,
                                                             const RenderPassOptions& options)
{
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), "OxGpu::VulkanResourceManager::createRenderPass", "Could not find a valid device");
        return {};
    }
    // Multiview is switched on by the presence of correlation masks alone. Without them, view
    // masks and view offsets from the options are replaced by 0, so a subpass that sets only
    // viewMask is drawn as a single view.
    const bool multiview = !options.multiViewCorrelationMasks.empty();

    std::vector<VkAttachmentDescription2> attachments;
    attachments.reserve(options.attachments.size());
    for (const AttachmentDescription& attachment : options.attachments) {
        auto description =
            vulkanStructure<VkAttachmentDescription2>(VK_STRUCTURE_TYPE_ATTACHMENT_DESCRIPTION_2);
        description.format = static_cast<VkFormat>(attachment.format);
        description.samples = static_cast<VkSampleCountFlagBits>(attachment.samples);
        description.loadOp = static_cast<VkAttachmentLoadOp>(attachment.loadOp);
        description.storeOp = static_cast<VkAttachmentStoreOp>(attachment.storeOp);
        description.stencilLoadOp = static_cast<VkAttachmentLoadOp>(attachment.stencilLoadOp);
        description.stencilStoreOp = static_cast<VkAttachmentStoreOp>(attachment.stencilStoreOp);
        description.initialLayout = static_cast<VkImageLayout>(attachment.initialLayout);
        description.finalLayout = static_cast<VkImageLayout>(attachment.finalLayout);
        attachments.push_back(description);
    }
    // A reference to an attachment that does not exist keeps its given layout; Vulkan rejects it.
    const auto finalLayoutOf = [&](uint32_t index) {
        return index < options.attachments.size() ? options.attachments[index].finalLayout
                                                  : TextureLayout::Undefined;
    };
    const auto makeReference = [](uint32_t attachment, VkImageLayout layout, VkImageAspectFlags aspect) {
        auto reference = vulkanStructure<VkAttachmentReference2>(VK_STRUCTURE_TYPE_ATTACHMENT_REFERENCE_2);
        reference.attachment = attachment;
        reference.layout = layout;
        reference.aspectMask = aspect;
        return reference;
    };

    // Deques keep the addresses the subpass descriptions point at stable.
    std::deque<std::vector<VkAttachmentReference2>> referenceLists;
    std::deque<VkAttachmentReference2> singleReferences;
    std::deque<VkSubpassDescriptionDepthStencilResolve> depthResolves;
    std::vector<VkSubpassDescription2> subpasses;
    subpasses.reserve(options.subpasses.size());
    for (const SubpassDescription& subpass : options.subpasses) {
        auto description = vulkanStructure<VkSubpassDescription2>(VK_STRUCTURE_TYPE_SUBPASS_DESCRIPTION_2);
        description.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        description.viewMask = multiview ? subpass.viewMask : 0;

        auto& inputs = referenceLists.emplace_back();
        for (std::size_t i = 0; i < subpass.inputAttachments.size(); ++i) {
            const AttachmentReference& input = subpass.inputAttachments[i];
            // An input without a layout takes the final layout of its attachment, turned into the
            // read-only form. With ColorAttachmentOptimal as final layout, the reference uses
            // VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL.
            const VkImageLayout layout =
                readOnlyLayout(resolveLayout(input.layout, finalLayoutOf(input.attachment)));
            // With multiview the aspects come from the list parallel to the inputs, and a missing
            // entry gives 0. Without it the reference's own mask wins, and a mask of 0 is replaced
            // by one derived from the layout.
            VkImageAspectFlags aspect = 0;
            if (multiview)
                aspect = i < subpass.inputAttachmentAspects.size() ? subpass.inputAttachmentAspects[i] : 0;
            else
                aspect = input.aspectMask != 0 ? input.aspectMask : aspectFromReadOnlyLayout(layout);
            inputs.push_back(makeReference(input.attachment, layout, aspect));
        }
        description.inputAttachmentCount = static_cast<uint32_t>(inputs.size());
        // The pointer is taken after the loop, because push_back may move the elements of the
        // vector while it grows.
        description.pInputAttachments = inputs.data();

        auto& colors = referenceLists.emplace_back();
        // The aspect is 0 because Vulkan reads the aspect mask of a reference only for input
        // attachments.
        for (const AttachmentReference& color : subpass.colorAttachments)
            colors.push_back(makeReference(
                color.attachment, resolveLayout(color.layout, TextureLayout::ColorAttachmentOptimal), 0));
        description.colorAttachmentCount = static_cast<uint32_t>(colors.size());
        description.pColorAttachments = colors.data();

        auto& resolves = referenceLists.emplace_back();
        for (const AttachmentReference& resolve : subpass.resolveAttachments)
            resolves.push_back(makeReference(
                resolve.attachment, resolveLayout(resolve.layout, TextureLayout::ColorAttachmentOptimal), 0));
        // A null pointer means no resolves. Otherwise Vulkan reads colorAttachmentCount entries,
        // so the list has to be as long as the colour list, with VK_ATTACHMENT_UNUSED for colours
        // that do not resolve.
        description.pResolveAttachments = resolves.empty() ? nullptr : resolves.data();

        description.preserveAttachmentCount = static_cast<uint32_t>(subpass.preserveAttachments.size());
        description.pPreserveAttachments = subpass.preserveAttachments.data();

        // A depth resolve is considered only together with a depth attachment; a resolve given
        // alone is ignored.
        if (subpass.depthAttachment) {
            const AttachmentReference& depth = *subpass.depthAttachment;
            // With no layout given, the depth reference takes the final layout of its attachment
            // as it is, without the read-only conversion used for inputs.
            description.pDepthStencilAttachment = &singleReferences.emplace_back(makeReference(
                depth.attachment, resolveLayout(depth.layout, finalLayoutOf(depth.attachment)), 0));
            if (subpass.depthResolveAttachment) {
                const AttachmentReference& resolve = *subpass.depthResolveAttachment;
                auto& depthResolve =
                    depthResolves.emplace_back(vulkanStructure<VkSubpassDescriptionDepthStencilResolve>(
                        VK_STRUCTURE_TYPE_SUBPASS_DESCRIPTION_DEPTH_STENCIL_RESOLVE));
                depthResolve.depthResolveMode = static_cast<VkResolveModeFlagBits>(subpass.depthResolveMode);
                depthResolve.stencilResolveMode =
                    static_cast<VkResolveModeFlagBits>(subpass.stencilResolveMode);
                depthResolve.pDepthStencilResolveAttachment = &singleReferences.emplace_back(makeReference(
                    resolve.attachment, resolveLayout(resolve.layout, finalLayoutOf(resolve.attachment)), 0));
                // The resolve is not a plain member of the subpass description, so it travels
                // through the pNext chain.
                description.pNext = &depthResolve;
            }
        }
        // Copying the description is enough: its pointers lead to the deques and to options, not
        // to locals of this loop.
        subpasses.push_back(description);
    }

    std::vector<VkSubpassDependency2> dependencies;
    dependencies.reserve(options.subpassDependencies.size());
    for (const SubpassDependency& dependency : options.subpassDependencies) {
        auto vkDependency = vulkanStructure<VkSubpassDependency2>(VK_STRUCTURE_TYPE_SUBPASS_DEPENDENCY_2);
        vkDependency.srcSubpass = dependency.srcSubpass;
        vkDependency.dstSubpass = dependency.dstSubpass;
        vkDependency.srcStageMask = pipelineStageFlagsToVkPipelineStageFlagBits(dependency.srcStageMask);
        vkDependency.dstStageMask = pipelineStageFlagsToVkPipelineStageFlagBits(dependency.dstStageMask);
        vkDependency.srcAccessMask = accessFlagsToVkAccessFlagBits(dependency.srcAccessMask);
        vkDependency.dstAccessMask = accessFlagsToVkAccessFlagBits(dependency.dstAccessMask);
        vkDependency.dependencyFlags = dependency.dependencyFlags;
        vkDependency.viewOffset = multiview ? dependency.viewOffset : 0;
        dependencies.push_back(vkDependency);
    }

    auto createInfo = vulkanStructure<VkRenderPassCreateInfo2>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO_2);
    createInfo.attachmentCount = static_cast<uint32_t>(attachments.size());
    createInfo.pAttachments = attachments.data();
    createInfo.subpassCount = static_cast<uint32_t>(subpasses.size());
    createInfo.pSubpasses = subpasses.data();
    createInfo.dependencyCount = static_cast<uint32_t>(dependencies.size());
    createInfo.pDependencies = dependencies.data();
    if (multiview) {
        createInfo.correlatedViewMaskCount = static_cast<uint32_t>(options.multiViewCorrelationMasks.size());
        createInfo.pCorrelatedViewMasks = options.multiViewCorrelationMasks.data();
    }

    VkRenderPass renderPass = VK_NULL_HANDLE;
    const VkResult result = device->vkCreateRenderPass2(device->device, &createInfo, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), "OxGpu::VulkanResourceManager::createRenderPass",
                 "Error when creating render pass: {}", result);
        return {};
    }
    // The attachment descriptions stay with the record because createRenderPassCommandRecorder
    // later checks their load operations for clears and compares their number with the clear
    // values.
    return m_renderPasses.emplace(VulkanRenderPass{renderPass, this, deviceHandle, options.attachments});
}

// Resolves the views in the given order, which has to match the attachment order of the render
// pass, since Vulkan pairs them by index. One invalid view ends the call before a framebuffer is
// created.
Handle<Framebuffer_t> VulkanResourceManager::createFramebuffer(Handle<Device_t> deviceHandle,
                                                               const FramebufferOptions& options)
{
    VulkanDevice* device = getDevice(deviceHandle);
    VulkanRenderPass* renderPass = getRenderPass(options.renderPass);
    if (!device || !renderPass) {
        OX_ERROR(logger(), "OxGpu::VulkanResourceManager::createFramebuffer",
                 "Could not find a valid device or render pass");
        return {};
    }
    std::vector<VkImageView> views;
    views.reserve(options.attachments.size());
    for (Handle<TextureView_t> viewHandle : options.attachments) {
        const VulkanTextureView* view = getTextureView(viewHandle);
        if (!view) {
            OX_ERROR(logger(), "OxGpu::VulkanResourceManager::createFramebuffer",
                     "Invalid texture view when creating framebuffer");
            return {};
        }
        views.push_back(view->imageView);
    }
    auto createInfo = vulkanStructure<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
    createInfo.renderPass = renderPass->renderPass;
    createInfo.attachmentCount = static_cast<uint32_t>(views.size());
    createInfo.pAttachments = views.data();
    createInfo.width = options.width;
    createInfo.height = options.height;
    // createRenderPassCommandRecorder passes 1 here for multiview, as Vulkan requires when the
    // render pass uses view masks.
    createInfo.layers = options.layers;

    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    const VkResult result = vkCreateFramebuffer(device->device, &createInfo, nullptr, &framebuffer);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), "OxGpu::VulkanResourceManager::createFramebuffer",
                 "Error when creating framebuffer: {}", result);
        return {};
    }
    return m_framebuffers.emplace(VulkanFramebuffer{framebuffer, deviceHandle});
}

// Appends descriptions to attachments and returns a subpass that refers to them by index. With 4
// samples, colour A with a resolve view, colour B without one and a depth view, the indices are A
// 0, A's resolve 1, B 2 and depth 3, while the resolve references are 1 and unused.
// createRenderPassCommandRecorder collects its views in this same order.
SubpassDescription VulkanResourceManager::fillAttachmentDescriptionAndCreateSubpassDescription(
    std::vector<AttachmentDescription>& attachments, const std::vector<ColorAttachment>& colorAttachments,
    const DepthStencilAttachment& depthStencilAttachment, SampleCountFlagBits samples)
{
    SubpassDescription subpass;
    const bool multisampled = sampleCount(samples) > 1;
    const auto append = [&](AttachmentDescription description) {
        attachments.push_back(description);
        return static_cast<uint32_t>(attachments.size() - 1);
    };

    // Vulkan wants one resolve reference per colour reference or none at all: once any colour
    // attachment resolves, the others get an unused one.
    const bool anyResolve =
        multisampled && std::any_of(colorAttachments.begin(), colorAttachments.end(),
                                    [](const ColorAttachment& color) { return color.resolveView.isValid(); });
    for (const ColorAttachment& color : colorAttachments) {
        AttachmentDescription description{formatFromTextureView(color.view),
                                          samples,
                                          color.loadOperation,
                                          color.storeOperation,
                                          AttachmentLoadOperation::DontCare,
                                          AttachmentStoreOperation::DontCare,
                                          color.initialLayout,
                                          color.finalLayout};
        subpass.colorAttachments.push_back({append(description), color.layout});
        if (multisampled && color.resolveView.isValid()) {
            // append took a copy, so the same description can be changed for the resolve target.
            // It keeps the operations and layouts of the source and differs in format and in
            // having a single sample.
            description.format = formatFromTextureView(color.resolveView);
            description.samples = SampleCountFlagBits::Samples1Bit;
            subpass.resolveAttachments.push_back({append(description), color.layout});
        } else if (anyResolve) {
            // The placeholder adds no attachment; it only keeps the resolve list as long as the
            // colour list.
            subpass.resolveAttachments.push_back({VK_ATTACHMENT_UNUSED, color.layout});
        }
    }

    const DepthStencilAttachment& depth = depthStencilAttachment;
    if (depth.view.isValid()) {
        AttachmentDescription description{formatFromTextureView(depth.view),
                                          samples,
                                          depth.depthLoadOperation,
                                          depth.depthStoreOperation,
                                          depth.stencilLoadOperation,
                                          depth.stencilStoreOperation,
                                          depth.initialLayout,
                                          depth.finalLayout};
        subpass.depthAttachment = AttachmentReference{append(description), depth.layout};
        if (multisampled && depth.resolveView.isValid()) {
            description.format = formatFromTextureView(depth.resolveView);
            description.samples = SampleCountFlagBits::Samples1Bit;
            subpass.depthResolveAttachment = AttachmentReference{append(description), depth.layout};
            subpass.depthResolveMode = depth.depthResolveMode;
            subpass.stencilResolveMode = depth.stencilResolveMode;
        }
    }
    return subpass;
}

// Does the same job from formats alone, because a pipeline is created without views. Load and
// store operations and layouts are fixed values here; Vulkan ignores them when it decides whether
// a pipeline and a render pass are compatible, while formats and sample counts have to match.
SubpassDescription VulkanResourceManager::pipelineRenderPassDescription(
    std::vector<AttachmentDescription>& attachments, const std::vector<RenderTargetOptions>& renderTargets,
    const DepthStencilOptions& depthStencil, SampleCountFlagBits samples) const
{
    SubpassDescription subpass;
    const bool multisampled = sampleCount(samples) > 1;
    const auto append = [&](Format format, SampleCountFlagBits attachmentSamples, TextureLayout finalLayout) {
        attachments.push_back({format, attachmentSamples, AttachmentLoadOperation::Clear,
                               AttachmentStoreOperation::Store, AttachmentLoadOperation::DontCare,
                               AttachmentStoreOperation::DontCare, TextureLayout::Undefined, finalLayout});
        return static_cast<uint32_t>(attachments.size() - 1);
    };

    // With several samples each target takes two attachments: two targets give colours at 0 and 2
    // and their resolves at 1 and 3. With one sample, the two colours are at 0 and 1.
    for (const RenderTargetOptions& target : renderTargets) {
        // A multisampled image cannot be presented, so there the presentable final layout goes to
        // the resolve attachment instead.
        const uint32_t index =
            append(target.format, samples,
                   multisampled ? TextureLayout::ColorAttachmentOptimal : TextureLayout::PresentSrc);
        subpass.colorAttachments.push_back({index, TextureLayout::ColorAttachmentOptimal});
        if (multisampled) {
            const uint32_t resolve =
                append(target.format, SampleCountFlagBits::Samples1Bit, TextureLayout::PresentSrc);
            subpass.resolveAttachments.push_back({resolve, TextureLayout::ColorAttachmentOptimal});
        }
    }
    if (depthStencil.format != Format::UNDEFINED) {
        const uint32_t index =
            append(depthStencil.format, samples, TextureLayout::DepthStencilAttachmentOptimal);
        subpass.depthAttachment = AttachmentReference{index, TextureLayout::DepthStencilAttachmentOptimal};
        if (multisampled && depthStencil.resolveDepthStencil) {
            const uint32_t resolve =
                append(depthStencil.format, SampleCountFlagBits::Samples1Bit, TextureLayout::PresentSrc);
            subpass.depthResolveAttachment =
                AttachmentReference{resolve, TextureLayout::DepthStencilAttachmentOptimal};
        }
    }
    return subpass;
}

namespace {

// Wraps one subpass in render pass options and adds the default dependencies. Both implicit paths
// go through it, so passes for recorders and pipelines get the same view masks and dependencies
// for the same view count.
RenderPassOptions implicitRenderPassOptions(std::vector<AttachmentDescription> attachments,
                                            SubpassDescription subpass, uint32_t viewCount)
{
    RenderPassOptions options;
    options.attachments = std::move(attachments);
    // With fewer than two views no mask is set here, which leaves multiview off in
    // createRenderPass. Two views give (1 << 2) - 1 = 3, so bits 0 and 1 are set.
    if (viewCount >= 2) {
        // A view mask has 32 bits; a shift by 32 or more would be undefined.
        const uint32_t mask = viewCount >= 32 ? 0xFFFFFFFFu : (1u << viewCount) - 1;
        subpass.viewMask = mask;
        // The correlation mask says that the views may be rendered together, and its presence is
        // what turns multiview on in createRenderPass.
        options.multiViewCorrelationMasks = {mask};
    }
    options.subpasses = {std::move(subpass)};
    options.subpassDependencies.assign(defaultSubpassDependencies.begin(), defaultSubpassDependencies.end());
    return options;
}

} // namespace

// Makes the pass for a recording from actual views, so formats, operations and layouts come from
// the attachments. It creates a new pass on each call; beginImplicitRenderPass adds the cache.
Handle<RenderPass_t> VulkanResourceManager::createImplicitRenderPassForRecorder(
    Handle<Device_t> deviceHandle, const std::vector<ColorAttachment>& colorAttachments,
    const DepthStencilAttachment& depthStencilAttachment, SampleCountFlagBits samples, uint32_t viewCount)
{
    std::vector<AttachmentDescription> attachments;
    SubpassDescription subpass = fillAttachmentDescriptionAndCreateSubpassDescription(
        attachments, colorAttachments, depthStencilAttachment, samples);
    return createRenderPass(deviceHandle,
                            implicitRenderPassOptions(std::move(attachments), std::move(subpass), viewCount));
}

// Makes the pass a pipeline is built against when the caller gives none. It is not put in the
// device's cache; createGraphicsPipeline stores the handle with the pipeline.
Handle<RenderPass_t> VulkanResourceManager::createImplicitRenderPassForPipeline(
    Handle<Device_t> deviceHandle, const std::vector<RenderTargetOptions>& renderTargets,
    const DepthStencilOptions& depthStencil, SampleCountFlagBits samples, uint32_t viewCount)
{
    std::vector<AttachmentDescription> attachments;
    SubpassDescription subpass =
        pipelineRenderPassDescription(attachments, renderTargets, depthStencil, samples);
    return createRenderPass(deviceHandle,
                            implicitRenderPassOptions(std::move(attachments), std::move(subpass), viewCount));
}

// Finds or creates the render pass for the given attachments, then converts the attachments for
// createRenderPassCommandRecorder. If the pass could not be created, the cached handle is empty
// and that method reports the missing render pass.
Handle<RenderPassCommandRecorder_t>
VulkanResourceManager::beginImplicitRenderPass(Handle<Device_t> deviceHandle,
                                               Handle<CommandRecorder_t> commandRecorder,
                                               const RenderPassCommandRecorderOptions& options)
{
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), "OxGpu::VulkanResourceManager::beginImplicitRenderPass",
                 "Could not find a valid device");
        return {};
    }
    RenderPassKey key = makeRenderPassKey(options, *this);
    auto cached = device->renderPasses.find(key);
    if (cached == device->renderPasses.end()) {
        // A failed creation is cached too, so the same attachments are not retried every frame.
        const Handle<RenderPass_t> renderPass = createImplicitRenderPassForRecorder(
            deviceHandle, options.colorAttachments, options.depthStencilAttachment, options.samples,
            options.viewCount);
        device = getDevice(deviceHandle);
        cached = device->renderPasses.emplace(std::move(key), renderPass).first;
    }

    RenderPassBeginOptions begin;
    begin.renderPass = cached->second;
    // Each entry sets exactly one of the two operations, which createRenderPassCommandRecorder
    // requires. Colours come first and depth last, in the order used to describe the attachments
    // of the pass.
    for (const ColorAttachment& color : options.colorAttachments)
        begin.attachments.push_back(
            {color.view, color.resolveView, ColorOperation{color.clearValue, color.layout}, std::nullopt});
    const DepthStencilAttachment& depth = options.depthStencilAttachment;
    if (depth.view.isValid())
        begin.attachments.push_back(
            {depth.view, depth.resolveView, std::nullopt,
             DepthStencilOperation{depth.depthClearValue, depth.stencilClearValue, depth.layout}});
    begin.samples = options.samples;
    begin.viewCount = options.viewCount;
    begin.framebufferWidth = options.framebufferWidth;
    begin.framebufferHeight = options.framebufferHeight;
    begin.framebufferArrayLayers = options.framebufferArrayLayers;
    return createRenderPassCommandRecorder(deviceHandle, commandRecorder, begin);
}

// Checks the attachments, settles the framebuffer size, finds or creates the framebuffer, collects
// clear values and begins the render pass on the recorder's command buffer. The begin command is
// recorded last, after all checks, so a failure leaves the command buffer untouched.
Handle<RenderPassCommandRecorder_t>
VulkanResourceManager::createRenderPassCommandRecorder(Handle<Device_t> deviceHandle,
                                                       Handle<CommandRecorder_t> commandRecorder,
                                                       const RenderPassBeginOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createRenderPassCommandRecorder";
    const VulkanRenderPass* renderPass = getRenderPass(options.renderPass);
    if (!renderPass) {
        OX_ERROR(logger(), function, "Unable to find render pass");
        return {};
    }

    const bool multisampled = sampleCount(options.samples) > 1;
    std::vector<Handle<TextureView_t>> views;
    for (const RenderPassAttachment& attachment : options.attachments) {
        const bool hasColor = attachment.colorOperation.has_value();
        const bool hasDepth = attachment.depthStencilOperation.has_value();
        // Equal flags mean that both operations are present or both are missing, and in either
        // case the kind of the attachment is unclear.
        if (hasColor == hasDepth) {
            OX_ERROR(logger(), function,
                     "Both or none of the color and depth operations are defined!color has value is {} while "
                     "depth "
                     "has value is {}",
                     hasColor, hasDepth);
            return {};
        }
        views.push_back(attachment.view);
        // The resolve view follows its source directly, as in the attachment descriptions. With
        // one sample it is skipped because the pass has no attachment for it.
        if (multisampled && attachment.resolveView.isValid())
            views.push_back(attachment.resolveView);
    }

    uint32_t width = options.framebufferWidth;
    uint32_t height = options.framebufferHeight;
    uint32_t layers = options.framebufferArrayLayers;
    // A 0 asks for the value to be taken from the first colour attachment's texture. A pass with
    // only a depth attachment finds none here, so it needs its size set in options.
    if (width == 0 || height == 0 || layers == 0) {
        for (const RenderPassAttachment& attachment : options.attachments) {
            if (!attachment.colorOperation)
                continue;
            const VulkanTextureView* view = getTextureView(attachment.view);
            if (!view) {
                OX_ERROR(logger(), function, "Invalid texture view when creating render pass");
                return {};
            }
            const VulkanTexture* texture = getTexture(view->textureHandle);
            if (!texture) {
                OX_ERROR(logger(), function, "Invalid texture when creating render pass");
                return {};
            }
            // Width and height are replaced as a pair: 800 by 0 with a texture of 1024 by 768
            // becomes 1024 by 768. The layer count is filled in on its own.
            if (width == 0 || height == 0) {
                width = texture->extent.width;
                height = texture->extent.height;
            }
            if (layers == 0)
                layers = texture->arrayLayers;
            break;
        }
    }

    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Could not find a valid device");
        return {};
    }
    // A multiview framebuffer has one layer: the views address the array layers.
    FramebufferOptions framebufferKey{
        options.renderPass, views, width, height, options.viewCount < 2 ? layers : 1, options.viewCount};
    // The cache is keyed by the complete framebuffer options, after the size has been settled, so
    // an explicit size and an equal derived one share an entry.
    auto cached = device->framebuffers.find(framebufferKey);
    if (cached == device->framebuffers.end()) {
        const Handle<Framebuffer_t> framebuffer = createFramebuffer(deviceHandle, framebufferKey);
        device = getDevice(deviceHandle);
        // A failed creation stores an empty handle, so later calls with the same options fail at
        // the lookup below without another attempt.
        cached = device->framebuffers.emplace(std::move(framebufferKey), framebuffer).first;
    }
    const VulkanFramebuffer* framebuffer = m_framebuffers.get(cached->second);
    if (!framebuffer) {
        OX_ERROR(logger(), function, "Could not create or find a framebuffer");
        return {};
    }

    // The list grows with the attachments; a resolve attachment takes a copy of its source's value.
    // Only a multisampled pass has resolve attachments: counting an unused resolve view would
    // shift every later attachment's clear value by one.
    std::vector<VkClearValue> clearValues;
    renderPass = getRenderPass(options.renderPass);
    bool anyClear = false;
    // The stencil operation counts too: a pass that loads depth but clears stencil still needs
    // clear values. If nothing clears, the list stays empty and its count of 0 is valid.
    for (const AttachmentDescription& attachment : renderPass->attachments)
        anyClear = anyClear || clears(attachment.loadOp) || clears(attachment.stencilLoadOp);
    if (anyClear) {
        for (const RenderPassAttachment& attachment : options.attachments) {
            VkClearValue value{};
            if (attachment.colorOperation) {
                const float* color = attachment.colorOperation->clearValue.float32;
                value.color = {{color[0], color[1], color[2], color[3]}};
            } else {
                value.depthStencil = {attachment.depthStencilOperation->depthClearValue,
                                      attachment.depthStencilOperation->stencilClearValue};
            }
            // Vulkan picks clear values by attachment index, so entries are pushed even for
            // attachments that do not clear. A colour with a resolve and a depth attachment at 4
            // samples gives three values: colour, colour, depth.
            clearValues.push_back(value);
            if (multisampled && attachment.resolveView.isValid())
                clearValues.push_back(value);
        }
        if (clearValues.size() != renderPass->attachments.size())
            OX_WARN(logger(), function,
                    "Mismatch between RenderPass expected attachments {} and provided attachments {}",
                    renderPass->attachments.size(), clearValues.size());
    }

    const VulkanCommandRecorder* recorder = getCommandRecorder(commandRecorder);
    if (!recorder) {
        OX_ERROR(logger(), function, "Could not find a valid command recorder");
        return {};
    }

    auto beginInfo = vulkanStructure<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    beginInfo.renderPass = renderPass->renderPass;
    beginInfo.framebuffer = framebuffer->framebuffer;
    // The render area covers the whole framebuffer, using the settled size and not the raw
    // options.
    beginInfo.renderArea = {{0, 0}, {width, height}};
    beginInfo.clearValueCount = static_cast<uint32_t>(clearValues.size());
    beginInfo.pClearValues = clearValues.empty() ? nullptr : clearValues.data();
    // INLINE means that the commands of the first subpass are recorded directly into this command
    // buffer and not into secondary ones.
    vkCmdBeginRenderPass(recorder->commandBuffer, &beginInfo, VK_SUBPASS_CONTENTS_INLINE);

    VulkanRenderPassCommandRecorder record;
    record.commandBuffer = recorder->commandBuffer;
    record.renderArea = {0, 0, width, height};
    record.vulkanResourceManager = this;
    record.deviceHandle = deviceHandle;
    return m_renderPassCommandRecorders.emplace(std::move(record));
}

} // namespace OxGpu
