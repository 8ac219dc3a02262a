ClassName=TSharedParticleParameters
sEffectName=OrderBoost
sSFXClass=TSFXFire
sEmitterClass=TFireEmitter
sSoundEffect=
fEmitterPriority=1.0
fVelocityDamping=0.8
fVelocityScale=0.0
