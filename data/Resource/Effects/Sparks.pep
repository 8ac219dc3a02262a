ClassName=TSharedParticleParameters
sEffectName=SPARKS
sSFXClass=TSFXSparks
sEmitterClass=TSparkEmitter
sSoundEffect=
fEmitterPriority=3.0
fVelocityDamping=0.5
fVelocityScale=1.0
